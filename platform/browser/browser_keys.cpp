// Keyboard events to PC keystrokes. Named keys go by `key`, so the keypad's arrows (Num Lock
// off) are arrows; Ctrl and Alt chords go by the letter the layout types on the key, as a
// terminal sends them, or by `code`, the physical key, where it types no ASCII letter (Cyrillic,
// Greek, the Mac's Option characters); everything else is the character typed.
#include "platform/browser/browser_keys.h"

#include <optional>

#include "platform/pc/cp437.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/tables.h"

namespace dravapp {

namespace {

using Kind = BrowserKey::Kind;

BrowserKey Stroke(KeyStroke k) { return {Kind::Stroke, k}; }

struct NamedExt {
  std::string_view key;
  Ext ext;
};
constexpr auto kNamedExt = OneRowPerValue<&NamedExt::ext>(std::to_array<NamedExt>({
    {"ArrowUp", Ext::Up},     {"ArrowDown", Ext::Down}, {"ArrowLeft", Ext::Left}, {"ArrowRight", Ext::Right},
    {"Home", Ext::Home},      {"End", Ext::End},        {"PageUp", Ext::PageUp},  {"PageDown", Ext::PageDown},
    {"Insert", Ext::Insert},  {"Delete", Ext::Delete},  {"F1", Ext::F1},          {"F2", Ext::F2},
    {"F3", Ext::F3},          {"F4", Ext::F4},          {"F5", Ext::F5},          {"F6", Ext::F6},
    {"F7", Ext::F7},          {"F8", Ext::F8},          {"F9", Ext::F9},          {"F10", Ext::F10},
    {"F11", Ext::F11},        {"F12", Ext::F12},
}));

// Keys with a character of their own, and what they give alone, with Shift, Ctrl and Alt
// (character 0 and scan 0 together: the PC has no such key).
struct NamedChar {
  std::string_view key;
  KeyStroke plain, shift, ctrl, alt;
};
constexpr NamedChar kNamedChar[] = {
    {"Enter", keys::Enter, keys::Enter, keys::CtrlEnter, keys::AltEnter},
    {"Escape", keys::Escape, keys::Escape, keys::Escape, keys::AltEscape},
    {"Backspace", keys::Backspace, keys::Backspace, keys::CtrlBackspace, keys::AltBackspace},
    {"Tab", keys::Tab, keys::ShiftTab, {0, 0}, {0, 0}},  // Ctrl-Tab and Alt-Tab are the browser's
};

// The US keyboard character of a printable key's code, for chords.
std::optional<char> UsCharOf(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
  struct Punct {
    std::string_view code;
    char c;
  };
  static constexpr Punct kPunct[] = {
      {"Backquote", '`'}, {"Minus", '-'}, {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
      {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''}, {"Comma", ','},      {"Period", '.'},
      {"Slash", '/'},
  };
  for (const Punct& p : kPunct)
    if (p.code == code) return p.c;
  return std::nullopt;
}

// The character a chord is pressed with: the layout's letter (QWERTZ's Y is Ctrl-Y, not the US
// Z that stands there), else the US character of the physical key.
std::optional<char> ChordCharOf(std::string_view code, std::string_view key) {
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
    return static_cast<char>(key[0] | 0x20);
  return UsCharOf(code);
}

// Ctrl with a character key: the control codes the PC's keyboard has.
std::optional<BrowserKey> CtrlChord(char c) {
  if (c == 'c') return BrowserKey{Kind::Break, {}};
  if (c >= 'a' && c <= 'z') return Stroke({static_cast<std::uint8_t>(c - 'a' + 1), ScanOf(c)});
  switch (c) {
    case '[': return Stroke(keys::CtrlLeftBracket);
    case '\\': return Stroke(keys::CtrlBackslash);
    case ']': return Stroke(keys::CtrlRightBracket);
    case '6': return Stroke(keys::Ctrl6);
    case '-': return Stroke(keys::CtrlMinus);
    case '2': return Stroke(keys::Ctrl2);
    default: return std::nullopt;
  }
}

// A typed character: ASCII with its key's scan code, the rest of code page 437 with none.
BrowserKey CharacterKey(char32_t c) {
  if (c >= 0x20 && c < 0x7F) {
    const char ascii = static_cast<char>(c);
    return Stroke({static_cast<std::uint8_t>(ascii), ScanOf(ascii)});
  }
  if (c < 0x20 || c == 0x7F) return {};
  // A control code's glyph typed as text is not the key of that code.
  if (auto code = UnicodeToCp437(c); code && *code >= 0x20) return Stroke(keys::Char(*code));
  return {Kind::Refused, {}};
}

// The one character `key` holds, or nothing when it is a key's name.
std::optional<char32_t> SingleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::size_t i = 0;
  const auto c = NextUtf8(key, i);
  if (!c || i != key.size()) return std::nullopt;
  return c;
}

}  // namespace

BrowserKey MapKeyDown(std::string_view code, std::string_view key, int modifiers) {
  const Mods mods{(modifiers & kModShift) != 0, (modifiers & kModAlt) != 0, (modifiers & kModCtrl) != 0};
  if (key == "Cancel" || (code == "Pause" && mods.ctrl)) return {Kind::Break, {}};
  for (const NamedExt& named : kNamedExt)
    if (named.key == key) return Stroke(ExtKey(named.ext, mods));
  for (const NamedChar& named : kNamedChar) {
    if (named.key != key) continue;
    const KeyStroke k = mods.ctrl ? named.ctrl : mods.alt ? named.alt : mods.shift ? named.shift : named.plain;
    if (k == KeyStroke{0, 0}) return {};
    return Stroke(k);
  }
  // Ctrl or Alt with a key is a chord of the PC's, or the browser's; both together are AltGr
  // on some systems, which types characters.
  if (mods.ctrl != mods.alt) {
    if (mods.alt && code == "Space") return Stroke({' ', 0x39});  // the PC's Alt+Space is a space
    const auto c = ChordCharOf(code, key);
    if (!c) return {};
    if (mods.ctrl) return CtrlChord(*c).value_or(BrowserKey{});
    if (auto alt = AltKeyOf(*c)) return Stroke(*alt);
    return {};
  }
  if (const auto c = SingleCharacter(key)) return CharacterKey(*c);
  return {};
}

std::vector<BrowserKey> MapText(std::string_view utf8) {
  std::vector<BrowserKey> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const auto c = NextUtf8(utf8, i);
    if (!c) {
      out.push_back({Kind::Refused, {}});
      i = at + 1;
      continue;
    }
    const BrowserKey k = CharacterKey(*c);
    if (k.kind != Kind::Pass) out.push_back(k);
  }
  return out;
}

}  // namespace dravapp
