// Terminal input: xterm, VT220, rxvt and Linux-console key sequences, SGR and X10 mouse
// reports, and typed UTF-8, turned into the PC's (character, scan code) pairs.
#include "platform/terminal/input_parser.h"

#include <array>
#include <iterator>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/pc/cp437.h"
#include "platform/pc/scan_codes.h"

namespace dravapp {

namespace {

constexpr char kEsc = '\x1b';

TerminalEvent ControlKeyOf(unsigned char b) {
  switch (b) {
    case 0x03: return BreakKey{};
    case 0x08: case 0x7F: return keys::Backspace;
    case 0x09: return keys::Tab;
    case 0x0D: return keys::Enter;  // LF is Ctrl-J, which the editor leaves alone
    case 0x00: return keys::Ctrl2;
    case 0x1C: return keys::CtrlBackslash;
    case 0x1D: return keys::CtrlRightBracket;
    case 0x1E: return keys::Ctrl6;
    case 0x1F: return keys::CtrlMinus;
    default: return KeyStroke{b, ScanOf(static_cast<char>('a' + b - 1))};  // Ctrl-letter
  }
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Mods ModsOf(int parameter) {
  const int bits = parameter >= 2 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// The final letter of CSI and SS3 key sequences (xterm, VT220).
std::optional<Ext> LetterKey(char f) {
  switch (f) {
    case 'A': return Ext::Up;
    case 'B': return Ext::Down;
    case 'C': return Ext::Right;
    case 'D': return Ext::Left;
    case 'H': return Ext::Home;
    case 'F': return Ext::End;
    case 'P': return Ext::F1;
    case 'Q': return Ext::F2;
    case 'R': return Ext::F3;
    case 'S': return Ext::F4;
    default: return std::nullopt;
  }
}

// The number of CSI n ~ keys (VT220, xterm, rxvt, Linux console).
std::optional<Ext> TildeKey(int n) {
  struct Entry {
    int n;
    Ext key;
  };
  static constexpr Entry kTilde[] = {
      {1, Ext::Home}, {2, Ext::Insert}, {3, Ext::Delete}, {4, Ext::End}, {5, Ext::PageUp},
      {6, Ext::PageDown}, {7, Ext::Home}, {8, Ext::End}, {11, Ext::F1}, {12, Ext::F2},
      {13, Ext::F3}, {14, Ext::F4}, {15, Ext::F5}, {17, Ext::F6}, {18, Ext::F7}, {19, Ext::F8},
      {20, Ext::F9}, {21, Ext::F10}, {23, Ext::F11}, {24, Ext::F12},
  };
  for (const Entry& e : kTilde)
    if (e.n == n) return e.key;
  return std::nullopt;
}

// rxvt's lower-case arrows: a b c d are Up, Down, Right, Left with a modifier.
std::optional<Ext> RxvtArrow(char f) {
  if (f < 'a' || f > 'd') return std::nullopt;
  return LetterKey(static_cast<char>(f - 'a' + 'A'));
}

void PushPrintable(char c, std::vector<TerminalEvent>& out) {
  out.push_back(KeyStroke{static_cast<std::uint8_t>(c), ScanOf(c)});
}

MouseReport::Button ButtonOf(int code) {
  switch (code & 3) {
    case 0: return MouseReport::Button::Left;
    case 1: return MouseReport::Button::Middle;
    case 2: return MouseReport::Button::Right;
    default: return MouseReport::Button::None;
  }
}

constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;

// X10 report: ESC [ M and three bytes, each 32 + the value. Release does not say which button.
void PushX10Report(std::string_view bytes, std::vector<TerminalEvent>& out) {
  const int code = static_cast<unsigned char>(bytes[0]) - 32;
  const int column = static_cast<unsigned char>(bytes[1]) - 32;
  const int row = static_cast<unsigned char>(bytes[2]) - 32;
  if ((code & kWheelBit) != 0 || column < 1 || row < 1) return;
  MouseReport report{MouseReport::Action::Press, ButtonOf(code), column, row};
  if ((code & kMotionBit) != 0) report.action = MouseReport::Action::Motion;
  else if ((code & 3) == 3) report.action = MouseReport::Action::Release;
  out.push_back(report);
}

// SGR report: ESC [ < code ; column ; row, then M for press or motion, m for release.
void PushSgrReport(int code, int column, int row, char final, std::vector<TerminalEvent>& out) {
  if ((code & kWheelBit) != 0 || column < 1 || row < 1) return;
  MouseReport report{MouseReport::Action::Press, ButtonOf(code), column, row};
  if (final == 'm') report.action = MouseReport::Action::Release;
  else if ((code & kMotionBit) != 0) report.action = MouseReport::Action::Motion;
  out.push_back(report);
}

struct Csi {
  char private_mark = 0;  // < = > ? right after the introducer
  bool intermediate = false;
  std::vector<int> params;  // -1 where a parameter was left out
  char final = 0;

  int Param(std::size_t k, int fallback) const {
    return k < params.size() && params[k] >= 0 ? params[k] : fallback;
  }
};

// A character key with modifiers as kitty's CSI u and xterm's modifyOtherKeys report it
// (ESC [ code ; mods u, ESC [ 27 ; mods ; code ~).
void PushModifiedChar(int code, Mods mods, std::vector<TerminalEvent>& out) {
  if (code < 0 || code > 0x7F) return;
  const char c = static_cast<char>(code);
  if (code == 0x1B) {
    out.push_back(keys::Escape);
  } else if (code == 0x0D || code == 0x09 || code == 0x7F || code == 0x08) {
    out.push_back(ControlKeyOf(static_cast<unsigned char>(code)));
  } else if (mods.alt) {
    if (auto alt = AltKeyOf(c)) out.push_back(*alt);
  } else if (mods.ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
    out.push_back(ControlKeyOf(static_cast<unsigned char>(c & 0x1F)));
  } else if (code >= 0x20) {
    PushPrintable(c, out);
  }
}

void Interpret(const Csi& csi, Mods extra, std::vector<TerminalEvent>& out) {
  if (csi.private_mark == '<') {
    if (csi.final == 'M' || csi.final == 'm')
      PushSgrReport(csi.Param(0, 0), csi.Param(1, 0), csi.Param(2, 0), csi.final, out);
    return;
  }
  if (csi.private_mark == '?' && csi.intermediate && csi.final == 'y') {  // ESC [ ? mode ; state $ y
    out.push_back(ModeReport{csi.Param(0, 0), csi.Param(1, 0)});
    return;
  }
  if (csi.private_mark == '=' && csi.final == 'c') {
    static constexpr int kCterm[] = {67, 84, 101, 114, 109};
    if (csi.params.size() >= 5 && std::equal(std::begin(kCterm), std::end(kCterm), csi.params.begin()))
      out.push_back(CtermAttributes{csi.Param(5, 0), csi.Param(6, 0)});
    return;
  }
  if (csi.private_mark != 0 || csi.intermediate) return;  // replies and keys we do not know
  if ((csi.final == 'I' || csi.final == 'O') && csi.params.size() == 1 && csi.params[0] < 0) {
    out.push_back(FocusReport{csi.final == 'I'});
    return;
  }
  if (csi.final == 'n') {
    if (csi.Param(0, -1) == 0) out.push_back(StatusReport{});
    return;
  }
  // A cursor position report (ESC [ row ; column R) past row 1; on row 1 it would be F3 with
  // modifiers, which keys send.
  if (csi.final == 'R' && csi.Param(0, 1) > 1) {
    out.push_back(CursorReport{csi.Param(0, 1), csi.Param(1, 1)});
    return;
  }
  const Mods mods = ModsOf(csi.Param(1, 1)) | extra;
  if (csi.final == 'u') {
    PushModifiedChar(csi.Param(0, -1), mods, out);
  } else if (csi.final == '~' && csi.Param(0, 0) == 27) {
    PushModifiedChar(csi.Param(2, -1), mods, out);
  } else if (auto key = LetterKey(csi.final)) {
    out.push_back(ExtKey(*key, mods));
  } else if (auto arrow = RxvtArrow(csi.final)) {
    out.push_back(ExtKey(*arrow, kShift | extra));
  } else if (csi.final == 'Z') {
    out.push_back(keys::ShiftTab);
  } else if (auto tilde = TildeKey(csi.Param(0, 0))) {
    switch (csi.final) {
      case '~': out.push_back(ExtKey(*tilde, mods)); break;
      case '$': out.push_back(ExtKey(*tilde, kShift | extra)); break;  // rxvt's modified keys
      case '^': out.push_back(ExtKey(*tilde, kCtrl | extra)); break;
      case '@': out.push_back(ExtKey(*tilde, kShift | kCtrl | extra)); break;
      default: break;
    }
  }
}

// SS3 (ESC O): VT220 and xterm application keys, rxvt's Ctrl-arrows, the keypad.
void InterpretSs3(char final, int modifier, Mods extra, std::vector<TerminalEvent>& out) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j ... ESC O y
  if (auto key = LetterKey(final)) {
    out.push_back(ExtKey(*key, ModsOf(modifier) | extra));
  } else if (auto arrow = RxvtArrow(final)) {
    out.push_back(ExtKey(*arrow, kCtrl | extra));
  } else if (final == 'M') {
    out.push_back(keys::Enter);
  } else if (final == 'X') {
    PushPrintable('=', out);
  } else if (final >= 'j' && final <= 'y') {
    PushPrintable(kKeypad[static_cast<std::size_t>(final - 'j')], out);
  }
}

// What the parsers return for a CSI sequence with no final byte in its first kMaxSequence_bytes:
// those bytes are dropped, and the rest of it is skipped as it arrives.
constexpr std::size_t kRunaway = std::numeric_limits<std::size_t>::max();

// A sequence starting ESC [ or ESC O: the bytes it takes, 0 while it is incomplete, or kRunaway.
std::size_t ParseSequence(std::string_view s, Mods extra, std::vector<TerminalEvent>& out) {
  if (s.size() < 3) return 0;
  if (s[1] == 'O') {
    std::size_t i = 2;
    int modifier = 0;
    // At most three modifier digits (terminals send one), so no run of zeros keeps it open.
    while (i < s.size() && i < 5 && s[i] >= '0' && s[i] <= '9') modifier = modifier * 10 + (s[i++] - '0');
    if (i >= s.size()) return 0;
    InterpretSs3(s[i], modifier, extra, out);
    return i + 1;
  }
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A ... ESC [ [ E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E')
      out.push_back(ExtKey(static_cast<Ext>(static_cast<int>(Ext::F1) + (s[3] - 'A')), extra));
    return 4;
  }
  if (s[2] == 'M') {
    if (s.size() < 6) return 0;
    PushX10Report(s.substr(3, 3), out);
    return 6;
  }
  Csi csi;
  std::size_t i = 2;
  if (s[i] >= '<' && s[i] <= '?') csi.private_mark = s[i++];
  int current = -1;
  // Whether a sequence has run away is settled by its own first kMaxSequence_bytes, never by
  // how much happens to be buffered, so the answer is the same however the reads were cut.
  for (; i < TerminalInput::kMaxSequence_bytes; ++i) {
    if (i == s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= '0' && b <= '9') {
      current = current < 0 ? b - '0' : std::min(current * 10 + (b - '0'), 99999);
    } else if (b == ';' || b == ':') {
      csi.params.push_back(current);
      current = -1;
    } else if (b >= 0x3C && b <= 0x3F) {
      // further parameter bytes: nothing we use
    } else if ((b == '$' && csi.private_mark == 0 && !csi.intermediate) || (b >= 0x40 && b <= 0x7E)) {
      csi.params.push_back(current);
      csi.final = static_cast<char>(b);
      Interpret(csi, extra, out);
      return i + 1;
    } else if (b >= 0x20 && b <= 0x2F) {
      csi.intermediate = true;
    } else {
      return i;  // not part of any sequence: drop what came before it
    }
  }
  return kRunaway;
}

// What a colour in an answer may hold: letters, digits and a colour's punctuation, so that
// one sent back can be nothing but a colour.
bool IsColourText(std::string_view colour) {
  if (colour.empty()) return false;
  for (const char c : colour)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '/' ||
          c == '#' || c == '.' || c == ',' || c == '-'))
      return false;
  return true;
}

// A device control string's body, as terminals answer DECRQSS: "1$r2 q" (0$r where the
// request was not taken; some terminals swap 0 and 1).
void InterpretDcs(std::string_view body, std::vector<TerminalEvent>& out) {
  if (body.size() < 3 || (body[0] != '0' && body[0] != '1') || body.substr(1, 2) != "$r") return;
  const std::string_view setting = body.substr(3);
  if (setting.empty()) {
    out.push_back(CursorShapeReport{-1});
    return;
  }
  if (setting.size() < 3 || !setting.ends_with(" q")) return;
  int shape = 0;
  for (const char c : setting.substr(0, setting.size() - 2)) {
    if (c < '0' || c > '9' || shape > 99) return;
    shape = shape * 10 + (c - '0');
  }
  out.push_back(CursorShapeReport{shape});
}

// An operating system command (ESC ]) or a device control string (ESC P), as terminals answer
// queries: up to BEL or ESC \, or, for a palette answer, a lone ESC (rxvt-unicode ends its
// answers so, the next sequence starting with an ESC of its own). The bytes it takes, 0 while
// it is incomplete, or nothing when it is not one.
std::optional<std::size_t> ParseOsc(std::string_view s, bool final, std::vector<TerminalEvent>& out) {
  std::size_t end = 2;
  while (end < s.size() && end < TerminalInput::kMaxOsc_bytes && s[end] != '\a' && s[end] != kEsc) ++end;
  if (end >= TerminalInput::kMaxOsc_bytes) return std::nullopt;
  const std::string_view body = s.substr(2, end - 2);
  // An answer "4 ; index ; rgb:hex/hex/hex", as rxvt-unicode sends, and never typed text.
  const auto palette_answer = [&s, body] {
    const std::size_t colour = body.find(';', 2);
    if (s[1] != ']' || body.substr(0, 2) != "4;" || colour == std::string_view::npos) return false;
    const std::string_view rgb = body.substr(colour + 1);
    if (rgb.size() < 9 || rgb.substr(0, 4) != "rgb:") return false;
    for (const char c : rgb.substr(4))
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '/')) return false;
    return true;
  };
  std::size_t taken = end + 1;
  if (end == s.size() || (s[end] == kEsc && end + 1 == s.size())) {
    if (!final) return 0;
    if (end == s.size() || !palette_answer()) return std::nullopt;  // else its lone Escape is its end
  } else if (s[end] == kEsc && s[end + 1] == '\\') {
    taken = end + 2;
  } else if (s[end] == kEsc && !palette_answer()) {
    return std::nullopt;
  }
  if (s[1] == 'P') {
    InterpretDcs(body, out);
  } else if (body.substr(0, 2) == "4;") {
    int index = 0;
    std::size_t i = 2;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9' && index < 1000; ++i) index = index * 10 + (body[i] - '0');
    if (i > 2 && i < body.size() && body[i] == ';') {
      const std::string_view colour = body.substr(i + 1);
      out.push_back(PaletteReport{index, IsColourText(colour) ? ColourText(colour) : ColourText()});
    }
  }
  return taken;
}

// Escape and what follows it: a sequence, Alt with a key, or the Escape key itself.
std::size_t ParseEscape(std::string_view s, bool final, std::vector<TerminalEvent>& out) {
  if (s.size() < 2) {
    if (!final) return 0;
    out.push_back(keys::Escape);
    return 1;
  }
  const char c = s[1];
  if (c == '[' || c == 'O') {
    if (const std::size_t n = ParseSequence(s, Mods{}, out)) return n;
    if (!final) return 0;
    if (s.size() == 2) {  // Alt+[ or Alt+O typed alone
      out.push_back(*AltKeyOf(c));
      return 2;
    }
    return s.size();  // a cut-off sequence: dropped
  }
  if (c == kEsc) {
    // rxvt sends Alt with an extended key as Escape and the key's sequence.
    if (s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
      std::vector<TerminalEvent> inner;
      const std::size_t n = ParseSequence(s.substr(1), kAlt, inner);
      if (n == 0 && !final) return 0;
      if (n != 0 && inner.size() == 1 && std::holds_alternative<KeyStroke>(inner[0]) &&
          std::get<KeyStroke>(inner[0]).ch == 0) {
        out.push_back(inner[0]);
        return n + 1;
      }
    } else if (s.size() < 3 && !final) {
      return 0;
    }
    out.push_back(keys::Escape);
    return 1;
  }
  if ((c == ']' || c == 'P') && s.size() > 2) {
    if (const std::optional<std::size_t> n = ParseOsc(s, final, out)) return *n;
  } else if ((c == ']' || c == 'P') && !final) {
    return 0;
  }
  if (auto alt = AltKeyOf(c)) {
    out.push_back(*alt);
    return 2;
  }
  if (c == ' ') {  // the PC's Alt+Space is a space
    PushPrintable(' ', out);
    return 2;
  }
  if (c == '\r') {
    out.push_back(keys::AltEnter);
    return 2;
  }
  if (c == 0x7F || c == 0x08) {
    out.push_back(keys::AltBackspace);
    return 2;
  }
  out.push_back(keys::Escape);
  return 1;
}

// One UTF-8 character: its code page 437 code, or a refused key.
std::size_t ParseUtf8(std::string_view s, bool final, std::vector<TerminalEvent>& out) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0) {
    out.push_back(RefusedKey{});
    return 1;
  }
  char32_t glyph = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= s.size()) {
      if (!final) return 0;
      out.push_back(RefusedKey{});
      return s.size();
    }
    const auto b = static_cast<unsigned char>(s[k]);
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    if (k == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (b < low || b > high) {
      out.push_back(RefusedKey{});
      return k;
    }
    glyph = (glyph << 6) | (b & 0x3F);
  }
  // The glyphs of the control codes (U+266A for 0Dh, U+2190 for 1Bh, ...) typed or pasted are
  // text, never the key of their code: refused like any character a field cannot take.
  if (auto code = UnicodeToCp437(glyph); code && *code >= 0x20) out.push_back(KeyStroke{*code, 0});
  else out.push_back(RefusedKey{});
  return length;
}

// The next event at the start of `s`: the bytes it takes, 0 when more bytes are needed, or
// kRunaway.
// With `final` set no more bytes will come, and every call takes at least one.
std::size_t ParseOne(std::string_view s, bool final, std::vector<TerminalEvent>& out) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return ParseEscape(s, final, out);
  if (b < 0x20 || b == 0x7F) {
    out.push_back(ControlKeyOf(b));
    return 1;
  }
  if (b < 0x80) {
    PushPrintable(static_cast<char>(b), out);
    return 1;
  }
  return ParseUtf8(s, final, out);
}

// The keys a bulletin-board terminal sends otherwise than a terminal (SyncTERM's cterm.adoc,
// "Sequences sent by SyncTERM").
struct BulletinBoardKey {
  std::string_view bytes;
  KeyStroke key;
};
constexpr BulletinBoardKey kBulletinBoardKeys[] = {
    {"\x7f", keys::Delete},     {"\x1b[K", keys::End},       {"\x1b[@", keys::Insert},
    {"\x1b[V", keys::PageUp},   {"\x1b[U", keys::PageDown},
};

// A key of the table, or a code page 437 character, at the start of `s`: the bytes it takes, or
// 0 when it is none of those (an incomplete sequence is left to the common parser, which waits).
std::size_t ParseBulletinBoard(std::string_view s, std::vector<TerminalEvent>& out) {
  for (const BulletinBoardKey& entry : kBulletinBoardKeys) {
    if (s.starts_with(entry.bytes)) {
      out.push_back(entry.key);
      return entry.bytes.size();
    }
  }
  if (static_cast<unsigned char>(s[0]) >= 0x80) {
    out.push_back(KeyStroke{static_cast<std::uint8_t>(s[0]), 0});
    return 1;
  }
  return 0;
}

}  // namespace

void TerminalInput::Parse(bool final, std::vector<TerminalEvent>& out) {
  std::size_t done = 0;
  while (done < pending_.size()) {
    // The rest of a runaway CSI sequence: its parameter and intermediate bytes, and its final
    // byte, which ends it. Skipped byte by byte as a state, not kept, so a runaway is read the
    // same however it was cut into reads. An Escape or a control byte is input again.
    if (skipping_) {
      const auto b = static_cast<unsigned char>(pending_[done]);
      if (b >= 0x20 && b <= 0x7E) ++done;
      skipping_ = b >= 0x20 && b <= 0x3F;
      continue;
    }
    const std::string_view rest = std::string_view(pending_).substr(done);
    std::size_t n = dialect_ == KeyDialect::BulletinBoard ? ParseBulletinBoard(rest, out) : 0;
    if (n == 0) n = ParseOne(rest, final, out);
    if (n == 0) break;
    if (n == kRunaway) {
      skipping_ = true;
      done += kMaxSequence_bytes;
    } else {
      done += n;
    }
  }
  pending_.erase(0, done);
}

void TerminalInput::Feed(std::string_view bytes, std::vector<TerminalEvent>& out) {
  pending_.append(bytes);
  Parse(false, out);
}

std::chrono::milliseconds TerminalInput::PendingWait(bool answer_owed) const {
  if (!answer_owed || skipping_ || pending_.size() < 2 || pending_[0] != kEsc) return kEscapeWait;
  const char c = pending_[1];
  const bool answer_like = c == ']' || c == 'P' || (c == '[' && pending_.size() > 2 && pending_[2] >= 0x30 && pending_[2] <= 0x3F);
  return answer_like ? kAnswerWait : kEscapeWait;
}

void TerminalInput::Timeout(std::vector<TerminalEvent>& out) {
  Parse(true, out);
  skipping_ = false;  // what the terminal sends after a pause is new input
}

}  // namespace dravapp
