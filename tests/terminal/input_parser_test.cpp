// The terminal input parser: bytes as terminals send them, to the PC's keys and mouse reports.
#include "platform/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace dravapp {
namespace {

using Action = MouseReport::Action;
using Button = MouseReport::Button;

// One row of the table: the reads handed to a fresh parser and the exact events they must give.
// With timeout false nothing ends a wait, so a row may leave bytes hanging: a lone Escape then
// expects no event at all, while the same byte with timeout true expects the Escape key.
struct Case {
  const char* name;
  std::vector<std::string> chunks;  // fed one after another, as separate reads
  bool timeout;                     // the Escape wait ends after the last chunk
  std::vector<TerminalEvent> expected;
};

// A key with no character: the PC reports it as character 0 and tells it by the scan code alone,
// so Ctrl+Left is {0, 115}.
KeyStroke Scan(std::uint8_t scan) { return KeyStroke{0, scan}; }
// A key with a character. The scan code stays 0 for characters that come as typed Unicode beyond
// ASCII, such as Ch(130) for e acute, while plain letters need theirs: 'a' is {'a', 0x1E}.
KeyStroke Ch(std::uint8_t ch, std::uint8_t scan = 0) { return KeyStroke{ch, scan}; }
// Column and row count from 1, as the terminal sends them: the report 0;10;5 is expected as column
// 10, row 5, with nothing subtracted.
MouseReport Mouse(Action action, Button button, int column, int row) { return {action, button, column, row}; }
// An X10 report carries each number as one byte, 32 added to keep it out of the control codes:
// X10(0, 10, 5) is ESC [ M and then the bytes 32, 42 and 37. A column or row above 223 would not
// fit its byte. The split case cuts off the first three bytes, so the prefix must stay that long.
std::string X10(int code, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}

// Expected where typed text has no key to give: a character outside code page 437, a glyph whose
// code is a control code, or malformed UTF-8. Malformed bytes are refused one by one, so the
// overlong pair C0 AF gives two of these and the three bytes of a surrogate give three.
const RefusedKey kRefused;

// A stray CSI sequence longer than any key: 32 intermediate bytes, then its final byte.
const std::string kRunaway = "\x1b[" + std::string(32, '*') + "O";
// `bytes` cut into reads at the given offsets, then a typed "a".
std::vector<std::string> CutThenA(const std::string& bytes, std::vector<std::size_t> cuts) {
  // The cuts are offsets from the start of the bytes, not lengths. kRunaway is 2 + 32 + 1 = 35
  // bytes, so a cut at 20 gives reads of 20 and 15 bytes and then the "a", and a cut at 34 leaves
  // the final byte in a read of its own.
  std::vector<std::string> reads;
  std::size_t from = 0;
  // The offsets must rise and stay within the bytes: a smaller one after a larger would wrap the
  // unsigned length, and one past the end would make a later substr throw.
  for (std::size_t cut : cuts) {
    reads.push_back(bytes.substr(from, cut - from));
    from = cut;
  }
  // With no cuts the loop does nothing and this is the whole sequence in one read.
  reads.push_back(bytes.substr(from));
  // The "a" shows where skipping stopped. A parser that gave up too early would type the leftover
  // asterisks or the O, and one that went on too long would swallow the "a"; only the exact end
  // gives the single key.
  reads.push_back("a");
  return reads;
}

// Rows expecting a sequence to be dropped often add an "a", to prove that the parser is ready for
// the next key and not merely silent. Literals are broken after a hex escape where the next
// character is a hex digit, as in "\x03" "b", because the escape would otherwise take that digit
// in. The length limit is pinned from both sides: 2 + 26 + 4 = 32 bytes still make Ctrl+Left, and
// one more zero makes the sequence run away.
const std::vector<Case> kCases = {
    // Characters and control keys.
    {"lower case letter", {"a"}, false, {Ch('a', 0x1E)}},
    {"upper case letter", {"D"}, false, {Ch('D', 0x20)}},
    {"digit and space", {"1 "}, false, {Ch('1', 0x02), Ch(' ', 0x39)}},
    {"carriage return is Enter", {"\r"}, false, {keys::Enter}},
    {"line feed is Ctrl-J, not Enter", {"\n"}, false, {Ch(10, 0x24)}},
    {"DEL is Backspace", {"\x7f"}, false, {keys::Backspace}},
    {"BS is Backspace", {"\x08"}, false, {keys::Backspace}},
    {"Tab", {"\t"}, false, {keys::Tab}},
    {"Shift-Tab", {"\x1b[Z"}, false, {Scan(0x0F)}},
    {"Ctrl-A", {"\x01"}, false, {Ch(1, 0x1E)}},
    {"Ctrl-Z", {"\x1a"}, false, {Ch(26, 0x2C)}},
    {"Ctrl-C is Ctrl-Break", {"a\x03" "b"}, false, {Ch('a', 0x1E), BreakKey{}, Ch('b', 0x30)}},

    // Escape, alone and as Alt.
    {"lone Escape waits", {"\x1b"}, false, {}},
    {"lone Escape after the wait", {"\x1b"}, true, {keys::Escape}},
    {"two Escapes", {"\x1b\x1b"}, true, {keys::Escape, keys::Escape}},
    {"Escape then a later Escape", {"\x1b", "\x1b"}, true, {keys::Escape, keys::Escape}},
    {"Alt+d", {"\x1b" "d"}, false, {keys::AltD}},
    {"Alt+D", {"\x1b" "D"}, false, {keys::AltD}},
    {"Alt+letter split across reads", {"\x1b", "x"}, false, {Scan(0x2D)}},
    {"Alt+1 and Alt+=", {"\x1b" "1\x1b="}, false, {Scan(120), Scan(131)}},
    {"Alt+Backspace", {"\x1b\x7f"}, false, {Scan(0x0E)}},
    {"Alt+Space is the PC's space", {"\x1b "}, false, {Ch(' ', 0x39)}},
    {"Alt+Space split across reads", {"\x1b", " "}, false, {Ch(' ', 0x39)}},
    {"Alt+Enter", {"\x1b\r"}, false, {keys::AltEnter}},
    // Keys as kitty's CSI u and xterm's modifyOtherKeys report them.
    {"CSI u Alt+d", {"\x1b[100;3u"}, false, {keys::AltD}},
    {"CSI u Alt+D with Shift", {"\x1b[100;4u"}, false, {keys::AltD}},
    {"CSI u plain letter", {"\x1b[97u"}, false, {Ch('a', 0x1E)}},
    {"CSI u Ctrl-C is Ctrl-Break", {"\x1b[99;5u"}, false, {BreakKey{}}},
    {"CSI u Escape and Enter", {"\x1b[27u\x1b[13u"}, false, {keys::Escape, keys::Enter}},
    {"a cursor position report past row 1 is no key", {"\x1b[2;3R" "a"}, false, {CursorReport{2, 3}, Ch('a', 0x1E)}},
    {"Shift-F3 in the form of a report on row 1", {"\x1b[1;2R"}, false, {Scan(86)}},
    {"modifyOtherKeys Alt+d", {"\x1b[27;3;100~"}, false, {keys::AltD}},
    {"modifyOtherKeys Ctrl-A", {"\x1b[27;5;97~"}, false, {Ch(1, 0x1E)}},
    {"Escape before a typed accent", {"\x1b\xc3\xa9"}, false, {keys::Escape, Ch(130)}},
    {"Escape and [ alone is Alt+[", {"\x1b["}, true, {Scan(0x1A)}},

    // Cursor and editing keys: xterm CSI and SS3, VT220 and Linux console ~ forms, rxvt.
    {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"SS3 arrows", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, false, {keys::Up, keys::Down, keys::Right, keys::Left}},
    {"CSI Home and End", {"\x1b[H\x1b[F"}, false, {keys::Home, keys::End}},
    {"SS3 Home and End", {"\x1bOH\x1bOF"}, false, {keys::Home, keys::End}},
    {"VT220 Home and End", {"\x1b[1~\x1b[4~"}, false, {keys::Home, keys::End}},
    {"rxvt Home and End", {"\x1b[7~\x1b[8~"}, false, {keys::Home, keys::End}},
    {"Insert, Delete, PgUp, PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false,
     {keys::Insert, keys::Delete, keys::PageUp, keys::PageDown}},
    {"SS3 F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false,
     {keys::FunctionKey(1), keys::FunctionKey(2), keys::FunctionKey(3), keys::FunctionKey(4)}},
    {"VT220 F1-F4", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, false,
     {keys::FunctionKey(1), keys::FunctionKey(2), keys::FunctionKey(3), keys::FunctionKey(4)}},
    {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, false,
     {keys::FunctionKey(1), keys::FunctionKey(2), keys::FunctionKey(3), keys::FunctionKey(4),
      keys::FunctionKey(5)}},
    {"F5-F12", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}, false,
     {keys::FunctionKey(5), keys::FunctionKey(6), keys::FunctionKey(7), keys::FunctionKey(8),
      keys::FunctionKey(9), keys::FunctionKey(10), keys::F11, keys::F12}},
    {"keypad Enter and digit", {"\x1bOM\x1bOq"}, false, {keys::Enter, Ch('1', 0x02)}},

    // Modifiers, xterm style (1 + Shift 1, Alt 2, Ctrl 4) and rxvt style.
    {"Ctrl+Left and Ctrl+Right", {"\x1b[1;5D\x1b[1;5C"}, false, {Scan(115), Scan(116)}},
    {"Shift+Up is Up", {"\x1b[1;2A"}, false, {keys::Up}},
    {"Alt+Up", {"\x1b[1;3A"}, false, {Scan(152)}},
    {"Ctrl+Delete", {"\x1b[3;5~"}, false, {Scan(147)}},
    {"Ctrl+Home with Shift", {"\x1b[1;6H"}, false, {Scan(119)}},
    {"Shift+F1", {"\x1b[1;2P"}, false, {Scan(84)}},
    {"Ctrl+F5", {"\x1b[15;5~"}, false, {Scan(98)}},
    {"Alt+F12", {"\x1b[24;3~"}, false, {Scan(140)}},
    {"rxvt Shift+Up", {"\x1b[a"}, false, {keys::Up}},
    {"rxvt Ctrl+Left", {"\x1bOd"}, false, {Scan(115)}},
    {"rxvt Ctrl+Home", {"\x1b[7^"}, false, {Scan(119)}},
    {"rxvt Shift+Insert", {"\x1b[2$"}, false, {keys::Insert}},
    {"rxvt Ctrl+Shift+End", {"\x1b[8@"}, false, {Scan(117)}},
    {"rxvt Alt+Left", {"\x1b\x1b[D"}, false, {Scan(155)}},

    // Sequences cut across reads, cut off, unknown or broken.
    {"CSI split after Escape", {"\x1b", "[", "A"}, false, {keys::Up}},
    {"CSI split in its parameters", {"\x1b[1;", "5D"}, false, {Scan(115)}},
    {"key after a sequence in one read", {"\x1b[Ax"}, false, {keys::Up, Ch('x', 0x2D)}},
    {"cut-off sequence is dropped", {"\x1b[1;"}, true, {}},
    {"unknown ~ key is dropped", {"\x1b[200~a"}, false, {Ch('a', 0x1E)}},
    {"terminal reply is dropped", {"\x1b[?1;2c" "a"}, false, {Ch('a', 0x1E)}},
    {"status report between keys", {"a\x1b[0n" "b"}, false, {Ch('a', 0x1E), StatusReport{}, Ch('b', 0x30)}},
    {"status report split across reads", {"\x1b[", "0n"}, false, {StatusReport{}}},
    {"status report of a fault is dropped", {"\x1b[3n" "a"}, false, {Ch('a', 0x1E)}},
    {"palette answer ended by ST", {"\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\" "a"}, false,
     {PaletteReport{15, "rgb:ffff/ffff/ffff"}, Ch('a', 0x1E)}},
    {"palette answer ended by BEL, split", {"\x1b]4;25", "5;rgb:ee/ee/ee\a"}, false, {PaletteReport{255, "rgb:ee/ee/ee"}}},
    {"palette answers ended by a lone Escape (rxvt-unicode)",
     {"\x1b]4;0;rgb:0000/c8c8/3232\x1b\x1b]4;1;rgb:1111/bfbf/3f3f\x1b", "\x1b[0n"}, false,
     {PaletteReport{0, "rgb:0000/c8c8/3232"}, PaletteReport{1, "rgb:1111/bfbf/3f3f"}, StatusReport{}}},
    {"the last palette answer ended by a lone Escape", {"\x1b]4;2;rgb:2222/b6b6/4c4c\x1b"}, true,
     {PaletteReport{2, "rgb:2222/b6b6/4c4c"}}},
    {"Alt+] and text up to an Escape is no palette answer", {"\x1b]4;1;x\x1b" "d"}, true,
     {Ch(0, 0x1B), Ch('4', 0x05), Ch(';', 0x27), Ch('1', 0x02), Ch(';', 0x27), Ch('x', 0x2D), keys::AltD}},
    {"a palette answer's colour that is no colour is not kept", {"\x1b]4;1;rgb:ff\x9c;0\a"}, false, {PaletteReport{1, ""}}},
    {"cursor style answer", {"\x1bP1$r2 q\x1b\\"}, false, {CursorShapeReport{2}}},
    {"cursor style answer, 0 and 1 swapped, split", {"\x1bP0$r", "4 q\x1b\\"}, false, {CursorShapeReport{4}}},
    {"cursor style request not taken", {"\x1bP0$r\x1b\\"}, false, {CursorShapeReport{-1}}},
    {"another device control string is dropped", {"\x1bP1+r544e=78746572\x1b\\" "a"}, false, {Ch('a', 0x1E)}},
    {"mode report", {"\x1b[?2026;2$y"}, false, {ModeReport{2026, 2}}},
    {"other OSC answer is dropped", {"\x1b]11;rgb:0000/0000/0000\a" "a"}, false, {Ch('a', 0x1E)}},
    {"Alt+] typed alone", {"\x1b]"}, true, {Ch(0, 0x1B)}},
    {"broken sequence gives way to the next key", {"\x1b[1\x01"}, false, {Ch(1, 0x1E)}},
    {"runaway sequence is dropped without waiting", {"\x1b[" + std::string(40, '1')}, false, {}},
    {"32-byte sequence is still a key", {"\x1b[" + std::string(26, '0') + "1;5D"}, false, {Scan(115)}},
    {"33-byte sequence runs away", {"\x1b[" + std::string(27, '0') + "1;5D" "a"}, false, {Ch('a', 0x1E)}},
    {"runaway sequence in one read", {kRunaway}, false, {}},
    {"runaway sequence, then a key", CutThenA(kRunaway, {}), false, {Ch('a', 0x1E)}},
    {"runaway sequence and a key in one read", {kRunaway + "a"}, false, {Ch('a', 0x1E)}},
    {"runaway sequence split before its limit", CutThenA(kRunaway, {20}), false, {Ch('a', 0x1E)}},
    {"runaway sequence split at its limit", CutThenA(kRunaway, {32}), false, {Ch('a', 0x1E)}},
    {"runaway sequence split past its limit", CutThenA(kRunaway, {33}), false, {Ch('a', 0x1E)}},
    {"runaway sequence split before its final", CutThenA(kRunaway, {34}), false, {Ch('a', 0x1E)}},
    {"runaway sequence split everywhere", CutThenA(kRunaway, {1, 2, 3, 31, 32, 33, 34}), false, {Ch('a', 0x1E)}},
    {"runaway reply ends at its final byte", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" "a"}, false, {Ch('a', 0x1E)}},
    {"Escape inside a runaway sequence starts a new one", {"\x1b[" + std::string(40, '1') + "\x1b[A"}, false, {keys::Up}},
    {"Escape after a runaway sequence, split", {"\x1b[" + std::string(40, '1'), "\x1b", "[A"}, false, {keys::Up}},
    {"control key inside a runaway sequence", {"\x1b[" + std::string(40, '1') + "\r" "5"}, false, {keys::Enter, Ch('5', 0x06)}},
    {"Alt with a runaway sequence", {"\x1b\x1b[" + std::string(40, '1') + "Da"}, false, {keys::Escape, Ch('a', 0x1E)}},
    {"SS3 modifier has at most three digits", {"\x1bO" "0002A"}, false, {Ch('A', 0x1E)}},

    // Typed Unicode: code page 437 codes, or refused.
    {"e acute is 130", {"\xc3\xa9"}, false, {Ch(130)}},
    {"a grave is 133", {"\xc3\xa0"}, false, {Ch(133)}},
    {"light shade is 176", {"\xe2\x96\x91"}, false, {Ch(176)}},
    {"house is 127", {"\xe2\x8c\x82"}, false, {Ch(127)}},
    // The glyphs of the control codes are text, never their keys: refused.
    {"smiley (01h) is refused", {"\xe2\x98\xba"}, false, {kRefused}},
    {"eighth note (0Dh, Enter) is refused", {"\xe2\x99\xaa"}, false, {kRefused}},
    {"left arrow (1Bh, Escape) is refused", {"\xe2\x86\x90"}, false, {kRefused}},
    {"inverse bullet (08h, Backspace) is refused", {"\xe2\x97\x98"}, false, {kRefused}},
    {"pasted between letters", {"x\xe2\x99\xaay"}, false, {Ch('x', 0x2D), kRefused, Ch('y', 0x15)}},
    {"UTF-8 split across reads", {"\xc3", "\xa9"}, false, {Ch(130)}},
    {"euro sign is refused", {"\xe2\x82\xac"}, false, {kRefused}},
    {"emoji is refused", {"\xf0\x9f\x98\x80"}, false, {kRefused}},
    {"stray continuation byte is refused", {"\xa9"}, false, {kRefused}},
    {"overlong form is refused", {"\xc0\xaf"}, false, {kRefused, kRefused}},
    {"surrogate is refused", {"\xed\xa0\x80"}, false, {kRefused, kRefused, kRefused}},
    {"lead byte then ASCII", {"\xc3" "a"}, false, {kRefused, Ch('a', 0x1E)}},
    {"cut-off character after the wait", {"\xc3"}, true, {kRefused}},

    // Mouse reports, SGR and X10.
    {"SGR left press", {"\x1b[<0;10;5M"}, false, {Mouse(Action::Press, Button::Left, 10, 5)}},
    {"SGR left release", {"\x1b[<0;10;5m"}, false, {Mouse(Action::Release, Button::Left, 10, 5)}},
    {"SGR right press", {"\x1b[<2;3;4M"}, false, {Mouse(Action::Press, Button::Right, 3, 4)}},
    {"SGR middle press", {"\x1b[<1;3;4M"}, false, {Mouse(Action::Press, Button::Middle, 3, 4)}},
    {"SGR motion, no button", {"\x1b[<35;11;6M"}, false, {Mouse(Action::Motion, Button::None, 11, 6)}},
    {"SGR drag with left", {"\x1b[<32;11;6M"}, false, {Mouse(Action::Motion, Button::Left, 11, 6)}},
    {"SGR press with Ctrl", {"\x1b[<16;2;2M"}, false, {Mouse(Action::Press, Button::Left, 2, 2)}},
    {"SGR wheel is dropped", {"\x1b[<64;1;1M\x1b[<65;1;1M"}, false, {}},
    {"SGR beyond column 223", {"\x1b[<0;300;5M"}, false, {Mouse(Action::Press, Button::Left, 300, 5)}},
    {"SGR split across reads", {"\x1b[<0;1", "0;5", "M"}, false, {Mouse(Action::Press, Button::Left, 10, 5)}},
    {"focus lost and gained", {"\x1b[O", "\x1b[I" "a"}, false, {FocusReport{false}, FocusReport{true}, Ch('a', 0x1E)}},
    {"a focus report's letters with a parameter are no focus", {"\x1b[1I\x1b[2O"}, false, {}},
    {"X10 press", {X10(0, 10, 5)}, false, {Mouse(Action::Press, Button::Left, 10, 5)}},
    {"X10 release", {X10(3, 10, 5)}, false, {Mouse(Action::Release, Button::None, 10, 5)}},
    {"X10 split", {"\x1b[M", X10(2, 1, 1).substr(3)}, false, {Mouse(Action::Press, Button::Right, 1, 1)}},
};

// The fixture holds nothing; each row builds its own parser, so no unfinished sequence leaks from
// one case into the next.
class TerminalInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalInputTest, EmitsEvents) {
  const Case& c = GetParam();
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  // Events of all the reads gather in one list, so a key split over two reads must appear once,
  // and in its place among the others.
  for (const std::string& chunk : c.chunks) parser.Feed(chunk, events);
  // The wait ends once, after the last read, never between reads. A row such as "\x1b", "[", "A"
  // therefore tests joining across reads, not what a pause does.
  if (c.timeout) {
    parser.Timeout(events);
    // The timeout must settle everything held back, even when it yields no event: the cut-off
    // "\x1b[1;" expects an empty list and still may not stay pending.
    EXPECT_FALSE(parser.Pending());
  }
  // The whole lists are compared, so an extra, missing or reordered event fails as surely as a
  // wrong one.
  EXPECT_EQ(events, c.expected);
}

// The last argument names each test. GoogleTest wants these names unique within the suite, so give
// a new row a name of its own.
INSTANTIATE_TEST_SUITE_P(Sequences, TerminalInputTest, ::testing::ValuesIn(kCases),
                         testing::CaseName{});

// An Escape keeps the parser waiting; the rest of its sequence or the timeout ends the wait.
TEST(TerminalInputPending, EscapeWaitsForTheRestOfItsSequence) {
  // The pieces add up to ESC [ 1 ; 5 C. Modifier 5 is 1 + Ctrl 4 and C is the right arrow, which
  // makes scan code 116.
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  parser.Feed("\x1b[1;", events);
  EXPECT_TRUE(parser.Pending());
  // A digit cannot end the sequence, since more digits or another parameter may follow; only a
  // final byte such as C does.
  parser.Feed("5", events);
  EXPECT_TRUE(parser.Pending());
  parser.Feed("C", events);
  EXPECT_FALSE(parser.Pending());
  const std::vector<TerminalEvent> ctrl_right = {KeyStroke{0, 116}};
  // Just one event after three reads: neither the prefix nor the lone 5 may have come out as typed
  // keys on the way.
  EXPECT_EQ(events, ctrl_right);
}

// Skipping the rest of a runaway sequence waits for the timeout too, and the timeout ends it:
// what comes after the pause is typed.
TEST(TerminalInputPending, TimeoutEndsARunawaySequence) {
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  // 2 + 40 = 42 bytes, past the 32 the parser accepts, and with no final byte yet. The sequence is
  // already lost, but its end has not been seen, so the parser is still pending.
  parser.Feed("\x1b[" + std::string(40, '1'), events);
  EXPECT_TRUE(parser.Pending());
  parser.Timeout(events);
  EXPECT_FALSE(parser.Pending());
  // The letter a is itself a valid final byte. Without the timeout before it, it would be taken as
  // the end of the skipped sequence and no key would come.
  parser.Feed("a", events);
  const std::vector<TerminalEvent> typed = {KeyStroke{'a', 0x1E}};
  EXPECT_EQ(events, typed);
}

// Input that ends on a complete key or character must not leave a wait behind, or the last key
// would look unfinished until a timeout.
TEST(TerminalInputPending, NothingWaitsAfterCompleteInput) {
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  // Seven bytes, four events: a, b, the up arrow from three bytes and e acute from two. The
  // two-byte character comes last to show that its second byte completes it.
  parser.Feed("ab\x1b[A\xc3\xa9", events);
  EXPECT_FALSE(parser.Pending());
  EXPECT_EQ(events.size(), 4u);
}

// While an answer is owed, its tail waits for the rest however the link cut it: every cut of
// every answer waits the long wait, but for a lone Escape; with no answer owed, everything
// waits the Escape's wait. Put together, the pieces make the one answer and no key.
TEST(TerminalInputPending, AnAnswerCutAnywhereWaitsForItsRest) {
  const std::string answers[] = {"\x1b[0n", "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\", "\x1b]4;3;rgb:cdcd/0000/0000\a"};
  for (const std::string& answer : answers) {
    // From 1 to size - 1, so that neither piece is empty: the four bytes of the status report are
    // cut in three ways.
    for (std::size_t cut = 1; cut < answer.size(); ++cut) {
      SCOPED_TRACE(::testing::PrintToString(answer) + " cut at " + std::to_string(cut));
      TerminalInput parser;
      std::vector<TerminalEvent> events;
      parser.Feed(answer.substr(0, cut), events);
      ASSERT_TRUE(parser.Pending());
      // Nothing may come out early, since a key sent for the first piece could not be taken back
      // once the rest arrives.
      EXPECT_TRUE(events.empty());
      // The exception covers ESC [ as well as the single Escape, because Alt+[ sends the same two
      // bytes. The status report thus keeps the short wait at cuts 1 and 2 and gets the long one
      // at 3; a palette answer keeps it only at cut 1, its second byte being ].
      const bool lone_escape = cut == 1 || answer.substr(0, cut) == "\x1b[";
      // The argument says whether an answer is owed. The same held bytes are asked about both
      // ways, so the wait depends on the question and not only on what was read.
      EXPECT_EQ(parser.PendingWait(true), lone_escape ? TerminalInput::kEscapeWait : TerminalInput::kAnswerWait);
      EXPECT_EQ(parser.PendingWait(false), TerminalInput::kEscapeWait);
      parser.Feed(answer.substr(cut), events);
      EXPECT_FALSE(parser.Pending());
      // This must stop the test on failure, because the next line reads the first element.
      ASSERT_EQ(events.size(), 1u);
      // Only the kind is checked here, as one loop serves both kinds of answer; their contents are
      // compared in the table of cases.
      EXPECT_TRUE(AnswerIf<StatusReport>(events[0]) || AnswerIf<PaletteReport>(events[0]));
    }
  }
  // A key's sequence is not an answer's: Alt+[ and the arrows keep the short wait.
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  // ESC O begins the SS3 keys, such as ESC O A for the up arrow, and none of the answers, so even
  // an owed answer does not lengthen its wait.
  parser.Feed("\x1bO", events);
  EXPECT_EQ(parser.PendingWait(true), TerminalInput::kEscapeWait);
}

}  // namespace
}  // namespace dravapp
