// The page's keyboard events as PC keystrokes, one table of events and what the PC gets.
#include "platform/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace dravapp {
namespace {

using Kind = BrowserKey::Kind;

struct KeyCase {
  std::string code;
  std::string key;
  int modifiers;
  BrowserKey expected;
};

BrowserKey Gives(KeyStroke k) { return {Kind::Stroke, k}; }
constexpr BrowserKey kPass{};
constexpr BrowserKey kBreak{Kind::Break, {}};
constexpr BrowserKey kRefused{Kind::Refused, {}};
constexpr int kShift = kModShift, kCtrl = kModCtrl, kAlt = kModAlt;

class MapKeyDownTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MapKeyDownTest, GivesThePcKeystroke) {
  const KeyCase& c = GetParam();
  const BrowserKey got = MapKeyDown(c.code, c.key, c.modifiers);
  EXPECT_EQ(got.kind, c.expected.kind) << c.code << " " << c.key << " " << c.modifiers;
  EXPECT_EQ(got.stroke, c.expected.stroke) << c.code << " " << c.key << " " << c.modifiers << ": "
                                            << int(got.stroke.ch) << "/" << int(got.stroke.scan);
}

INSTANTIATE_TEST_SUITE_P(Keys, MapKeyDownTest, ::testing::Values(
    // Typed characters: ASCII with its key's scan code, the rest of code page 437 with none.
    KeyCase{"KeyA", "a", 0, Gives({'a', 0x1E})},
    KeyCase{"KeyA", "A", kShift, Gives({'A', 0x1E})},
    KeyCase{"Digit1", "!", kShift, Gives({'!', 0x02})},
    KeyCase{"Space", " ", 0, Gives({' ', 0x39})},
    KeyCase{"KeyQ", "q", 0, Gives({'q', 0x10})},
    KeyCase{"KeyE", "\xC3\xA9", 0, Gives({0x82, 0})},              // é, as a dead key composes it too
    KeyCase{"Semicolon", "\xC3\xB1", 0, Gives({0xA4, 0})},         // ñ on a Spanish keyboard
    KeyCase{"KeyE", "\xE2\x82\xAC", kCtrl | kAlt, kRefused},       // € (AltGr): not in code page 437
    KeyCase{"KeyM", "\xE2\x99\xAA", kCtrl | kAlt, kRefused},       // ♪, the glyph of 0Dh: text, not Enter
    KeyCase{"KeyQ", "@", kCtrl | kAlt, Gives({'@', 0x03})},         // AltGr as Ctrl+Alt (Windows)
    // The keys of the field editor and the menu.
    KeyCase{"Enter", "Enter", 0, Gives(keys::Enter)},
    KeyCase{"NumpadEnter", "Enter", 0, Gives(keys::Enter)},
    KeyCase{"Enter", "Enter", kCtrl, Gives(keys::CtrlEnter)},
    KeyCase{"Escape", "Escape", 0, Gives(keys::Escape)},
    KeyCase{"Backspace", "Backspace", 0, Gives(keys::Backspace)},
    KeyCase{"Tab", "Tab", 0, Gives(keys::Tab)},
    KeyCase{"Tab", "Tab", kShift, Gives({0, 0x0F})},
    KeyCase{"Tab", "Tab", kCtrl, kPass},  // the browser's tab switch
    KeyCase{"ArrowLeft", "ArrowLeft", 0, Gives(keys::Left)},
    KeyCase{"ArrowRight", "ArrowRight", 0, Gives(keys::Right)},
    KeyCase{"Numpad4", "ArrowLeft", 0, Gives(keys::Left)},  // the keypad with Num Lock off
    KeyCase{"ArrowLeft", "ArrowLeft", kCtrl, Gives({0, 115})},
    KeyCase{"ArrowUp", "ArrowUp", kAlt, Gives({0, 152})},
    KeyCase{"Home", "Home", 0, Gives(keys::Home)},
    KeyCase{"End", "End", 0, Gives(keys::End)},
    KeyCase{"Insert", "Insert", 0, Gives(keys::Insert)},
    KeyCase{"Delete", "Delete", 0, Gives(keys::Delete)},
    KeyCase{"PageDown", "PageDown", kCtrl, Gives({0, 118})},
    KeyCase{"F1", "F1", 0, Gives(keys::F1)},
    KeyCase{"F1", "F1", kShift, Gives({0, 84})},
    KeyCase{"F11", "F11", 0, Gives(keys::F11)},
    KeyCase{"F12", "F12", kAlt, Gives({0, 140})},
    // Chords go by the letter the layout types, as in a terminal; by the physical key where
    // that is no ASCII letter.
    KeyCase{"KeyD", "d", kAlt, Gives(keys::AltD)},
    KeyCase{"KeyD", "\xD0\xB2", kAlt, Gives(keys::AltD)},  // a Russian layout's в
    KeyCase{"KeyZ", "y", kCtrl, Gives(keys::CtrlY)},        // QWERTZ's Y, where the US Z is
    KeyCase{"KeyY", "Z", kCtrl, Gives({26, 0x2C})},         // its Z, Caps Lock on: still Ctrl-Z
    KeyCase{"KeyH", "d", kAlt, Gives(keys::AltD)},          // Dvorak's D
    KeyCase{"Digit1", "1", kAlt, Gives({0, 120})},
    KeyCase{"Equal", "=", kAlt, Gives({0, 131})},
    KeyCase{"KeyA", "a", kCtrl, Gives({1, 0x1E})},
    KeyCase{"BracketLeft", "[", kCtrl, Gives({0x1B, 0x1A})},
    KeyCase{"KeyY", "y", kCtrl, Gives(keys::CtrlY)},  // empties a field, as Alt+D does
    KeyCase{"KeyC", "c", kCtrl, kBreak},
    KeyCase{"KeyC", "\xD1\x81", kCtrl, kBreak},  // Cyrillic с on the C key
    KeyCase{"Pause", "Cancel", kCtrl, kBreak},    // Ctrl-Break
    // What the PC has no key for stays the browser's.
    KeyCase{"Space", " ", kAlt, Gives({' ', 0x39})},  // the PC's Alt+Space is a space
    KeyCase{"Enter", "Enter", kAlt, Gives(keys::AltEnter)},
    KeyCase{"Escape", "Escape", kAlt, Gives(keys::AltEscape)},
    KeyCase{"Quote", "Dead", 0, kPass},
    KeyCase{"ShiftLeft", "Shift", kShift, kPass},
    KeyCase{"MetaLeft", "Meta", 0, kPass},
    KeyCase{"KeyL", "l", kCtrl | kShift, Gives({12, 0x26})},
    KeyCase{"F5", "F5", kCtrl, Gives({0, 98})}));

TEST(MapText, EachCharacterIsAKeystrokeOrTheBell) {
  // A control code's glyph (here ←, 1Bh's) is refused too, never taken for its key.
  const std::vector<BrowserKey> got = MapText("\xC3\xA9\xE2\x82\xAC" "a\xC3\xB1\xFF" "b\xE2\x86\x90");
  const std::vector<BrowserKey> expected = {Gives({0x82, 0}), kRefused, Gives({'a', 0x1E}), Gives({0xA4, 0}),
                                            kRefused, Gives({'b', 0x30}), kRefused};
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace dravapp
