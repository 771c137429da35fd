// The keys SyncTERM sends (its cterm.adoc, "Sequences sent by SyncTERM", checked with a probe),
// read with the bulletin-board key table as the PC's keys; and where they differ from a
// terminal's, the terminal's reading is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/input_parser.h"
#include "support/case_name.h"

namespace dravapp {
namespace {

// The door list is the whole expected result, compared in order, so an empty one asserts that the
// bytes give no event at all.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<TerminalEvent> door;  // with the bulletin-board table
};

// A new parser is made for each call, so nothing held back from one case can leak into the next.
// With cut set, each byte is its own Feed, as when a line delivers a sequence in pieces.
std::vector<TerminalEvent> Parse(KeyDialect dialect, const std::string& bytes, bool cut) {
  TerminalInput input(dialect);
  std::vector<TerminalEvent> out;
  if (cut) {
    for (const char c : bytes) input.Feed(std::string_view(&c, 1), out);
  } else {
    input.Feed(bytes, out);
  }
  // A lone ESC may still be the start of a longer sequence, so the wait is declared over only
  // after the last byte. Doing this between the cut bytes could turn the start of ESC [ H into an
  // Escape key.
  input.Timeout(out);
  return out;
}

const std::vector<Case> kCases = {
    {"Enter is CR", "\r", {keys::Enter}},
    {"Backspace is BS", "\x08", {keys::Backspace}},
    {"Delete is DEL", "\x7f", {keys::Delete}},
    {"Home", "\x1b[H", {keys::Home}},
    {"End", "\x1b[K", {keys::End}},
    {"Insert", "\x1b[@", {keys::Insert}},
    {"PgUp", "\x1b[V", {keys::PageUp}},
    {"PgDn", "\x1b[U", {keys::PageDown}},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"F1", "\x1b[11~", {keys::F1}},
    {"F10", "\x1b[21~", {keys::FunctionKey(10)}},
    {"Shift+Tab", "\x1b[Z", {keys::ShiftTab}},
    {"a bare Escape", "\x1b", {keys::Escape}},
    {"Ctrl-C is Ctrl-Break", "\x03", {BreakKey{}}},
    {"Ctrl-Y, the second key that empties a field", "\x19", {keys::CtrlY}},
    {"code page 437 letters are typed as they are", "\x81\x9a\xe1", {keys::Char(0x81), keys::Char(0x9A), keys::Char(0xE1)}},
    {"End then a letter", "\x1b[Kx", {keys::End, KeyStroke{'x', 0x2D}}},
    {"the terminal's answer to a status query", "\x1b[0n", {TerminalAnswer{StatusReport{}}}},
    {"SyncTERM's device attributes, CTerm 1.332", "\x1b[=67;84;101;114;109;1;332c", {TerminalAnswer{CtermAttributes{1, 332}}}},
    {"another terminal's device attributes are nothing", "\x1b[=1;2c", {}},
};

class DoorKeys : public ::testing::TestWithParam<Case> {};

// Both readings are held to the same list, so where a read happens to end must not change the
// keys.
TEST_P(DoorKeys, AreThePcsKeysWholeOrCutAtEveryByte) {
  const Case& c = GetParam();
  EXPECT_EQ(Parse(KeyDialect::BulletinBoard, c.bytes, false), c.door);
  EXPECT_EQ(Parse(KeyDialect::BulletinBoard, c.bytes, true), c.door);
}

INSTANTIATE_TEST_SUITE_P(SyncTerm, DoorKeys, ::testing::ValuesIn(kCases), testing::CaseName{});

// The bytes C3 A9 are one UTF-8 letter, é, which the terminal table gives as its code page 437
// byte 0x82. The bulletin-board table gives two characters, 0xC3 and 0xA9.
TEST(DoorKeys, ATerminalStillReadsDelAsBackspaceAndUtf8AsUtf8) {
  EXPECT_EQ(Parse(KeyDialect::Terminal, "\x7f", false), std::vector<TerminalEvent>{keys::Backspace});
  EXPECT_EQ(Parse(KeyDialect::Terminal, "\xc3\xa9", false), std::vector<TerminalEvent>{keys::Char(0x82)});
  EXPECT_EQ(Parse(KeyDialect::BulletinBoard, "\xc3\xa9", false),
            (std::vector<TerminalEvent>{keys::Char(0xC3), keys::Char(0xA9)}));
}

}  // namespace
}  // namespace dravapp
