// The PC pointer emulated from terminal mouse reports: relative motion in 8-pixel cells.
#include "platform/terminal/pointer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"

namespace dravapp {
namespace {

using Action = MouseReport::Action;
using Button = MouseReport::Button;

// One row of the table: the reports go in, in order, and the other fields are the state expected
// after the last of them, not after each one.
struct Case {
  const char* name;
  // Each report gives action, button, column and row, the last two in terminal cells and not
  // pixels.
  std::vector<MouseReport> reports;
  int x_px, y_px;
  // A mask of the buttons still down at the end: 1 is left, 2 is right, so 3 is both.
  std::uint8_t buttons;
  // Presses add up and a release takes none back: a left click ends with no button held but one
  // left press.
  std::uint16_t left_presses, right_presses;
};

// The driver's own placing of the pointer (function 4) at the start of every case.
constexpr int kStartX_px = 319;
// Neither start coordinate is a multiple of 8 (319 is 39 * 8 + 7), so a pointer snapped to the
// cell grid, not moved by a difference, would miss the expected values.
constexpr int kStartY_px = 103;

// Motion is the difference from the previous report times 8: from cell 10, 5 to 12, 4 is +16 and
// -8 pixels, so 319, 103 becomes 335, 95. The results stay within 0 to 639 and 0 to 199.
const std::vector<Case> kCases = {
    {"first report only marks the terminal pointer", {{Action::Motion, Button::None, 40, 12}}, 319, 103, 0, 0, 0},
    {"motion moves by whole cells",
     {{Action::Motion, Button::None, 10, 5}, {Action::Motion, Button::None, 12, 4}}, 335, 95, 0, 0, 0},
    {"motion back and forth",
     {{Action::Motion, Button::None, 10, 5}, {Action::Motion, Button::None, 9, 5},
      {Action::Motion, Button::None, 11, 7}},
     327, 119, 0, 0, 0},
    {"pointer stays on the PC screen",
     {{Action::Motion, Button::None, 1, 1}, {Action::Motion, Button::None, 200, 60}}, 639, 199, 0, 0, 0},
    {"pointer stops at the top left",
     {{Action::Motion, Button::None, 200, 60}, {Action::Motion, Button::None, 1, 1}}, 0, 0, 0, 0, 0},
    {"left press", {{Action::Press, Button::Left, 10, 5}}, 319, 103, 1, 1, 0},
    {"left click", {{Action::Press, Button::Left, 10, 5}, {Action::Release, Button::Left, 10, 5}}, 319, 103, 0, 1, 0},
    {"right press", {{Action::Press, Button::Right, 10, 5}}, 319, 103, 2, 0, 1},
    {"both held", {{Action::Press, Button::Left, 1, 1}, {Action::Press, Button::Right, 1, 1}}, 319, 103, 3, 1, 1},
    {"a press where the pointer moved also moves it",
     {{Action::Motion, Button::None, 10, 5}, {Action::Press, Button::Left, 11, 5}}, 327, 103, 1, 1, 0},
    {"drag moves with the button held",
     {{Action::Press, Button::Left, 10, 5}, {Action::Motion, Button::Left, 10, 6}}, 319, 111, 1, 1, 0},
    {"X10 release lets every button go",
     {{Action::Press, Button::Left, 1, 1}, {Action::Press, Button::Right, 1, 1}, {Action::Release, Button::None, 1, 1}},
     319, 103, 0, 1, 1},
    {"middle button is not the PC's", {{Action::Press, Button::Middle, 1, 1}}, 319, 103, 0, 0, 0},
    {"repeated press reports count once while held",
     {{Action::Press, Button::Left, 1, 1}, {Action::Press, Button::Left, 1, 1}}, 319, 103, 1, 1, 0},
};

class PointerTrackerTest : public ::testing::TestWithParam<Case> {};

TEST_P(PointerTrackerTest, MovesThePcPointer) {
  const Case& c = GetParam();
  PcInput input;
  input.pointer_x_px = kStartX_px;
  input.pointer_y_px = kStartY_px;
  PointerTracker tracker;
  // One tracker and one input take the whole sequence, since a move only has meaning against the
  // report before it.
  for (const MouseReport& report : c.reports) tracker.Apply(report, input);
  EXPECT_EQ(input.pointer_x_px, c.x_px);
  EXPECT_EQ(input.pointer_y_px, c.y_px);
  EXPECT_EQ(input.buttons_held, c.buttons);
  EXPECT_EQ(input.press_count[0], c.left_presses);
  EXPECT_EQ(input.press_count[1], c.right_presses);
}

// GoogleTest allows only letters, digits and underscores in a test's name, and the names in the
// table have spaces, hence the name generator.
INSTANTIATE_TEST_SUITE_P(Reports, PointerTrackerTest, ::testing::ValuesIn(kCases),
                         testing::CaseName{});

}  // namespace
}  // namespace dravapp

namespace dravapp {
namespace {

// Which terminals are asked for mouse reports.
TEST(ReportsMouse, ByTerminalAndScreen) {
  // Within this test the local type hides the pointer table's Case.
  struct Case {
    const char* term;
    bool has_kmous, inside_screen, expected;
  };
  // The rows pair up to isolate one input: xterm-256color is accepted until inside_screen is set,
  // and has_kmous alone neither guarantees a yes (linux) nor is required for one (rxvt-unicode).
  const Case cases[] = {
      {"xterm-256color", true, false, true},
      {"tmux-256color", false, false, true},
      {"screen-256color", true, false, true},   // screen's TERM inside tmux
      {"screen-256color", true, true, false},   // GNU screen itself (STY set) holds Escape back
      {"xterm-256color", true, true, false},
      {"rxvt-unicode", false, false, true},
      {"linux", true, false, false},            // the console's kmous is for gpm
      {"vt220", false, false, false},
      {"someterm", true, false, true},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the message carries the inputs to tell
  // which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(ReportsMouse(c.term, c.has_kmous, c.inside_screen), c.expected)
        << c.term << " kmous " << c.has_kmous << " screen " << c.inside_screen;
}

}  // namespace
}  // namespace dravapp
