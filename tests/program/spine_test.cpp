// The whole program on the virtual host: title, menu, closing screen, Ctrl-Break.
#include <gtest/gtest.h>

#include "platform/pc/console.h"
#include "platform/pc/pc.h"
#include "screens/crunched.h"
#include "screens/screen_image.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

using testing::RowAttribute;
using testing::RowText;
using testing::RunVirtual;

// Light grey on black: the low four bits hold the foreground, 7, and the bits above them the
// background, 0.
constexpr std::uint8_t kStartAttribute = 0x07;
// A reveal is 25 steps of 50 ms. Its last frame comes at 1200 ms and is itself held for 50 ms,
// which gives 1250.
constexpr int kTitleRevealEnd_ms = 25 * 50;
// 1250 ms of reveal and 2000 ms of hold make 3250 ms, the time the menu is first drawn.
constexpr int kMenuReady_ms = kTitleRevealEnd_ms + 2000;

// The page is filled first, so a cell the decoder does not write has a known value. The expected
// pictures come from DecodeCrunched itself: these tests check where and when rows appear, not the
// decoding.
TextPage Picture(const ScreenImage& image, std::uint8_t clear_attribute) {
  TextPage page;
  page.cells.fill(Cell{' ', clear_attribute});
  DecodeCrunched(image.bytes, image.length, page);
  return page;
}

// Check a reveal's 25 frames starting at `first`: each band holds the picture's rows, the rest
// the screen it covers.
void ExpectReveal(const std::vector<Frame>& frames, std::size_t first, int start_ms, bool rising, const TextPage& old_screen,
                  const TextPage& picture) {
  // The loop reads up to frames[first + 24], so the bound must hold before it starts.
  ASSERT_GE(frames.size(), first + 25);
  for (int step = 1; step <= 25; ++step) {
    const Frame& frame = frames[first + static_cast<std::size_t>(step - 1)];
    EXPECT_EQ(frame.at.count(), start_ms + (step - 1) * 50) << "step " << step;
    for (int row = 1; row <= kRows; ++row) {
      // Rows count from 1, so 0 is free to mean that the picture has not reached this row and the
      // old screen still shows.
      int picture_row = 0;
      // The picture comes up from the bottom, top row first. At step 3 rows 23 to 25 are covered,
      // and row 23 shows picture row 23 - 22 = 1.
      if (rising && row >= 26 - step) picture_row = row - (25 - step);
      // The picture comes down from the top, bottom row first. At step 3 rows 1 to 3 are covered,
      // and row 1 shows picture row 1 + 25 - 3 = 23.
      if (!rising && row <= step) picture_row = row + 25 - step;
      const std::string shown = RowText(frame.page, row);
      const std::string expected = picture_row ? RowText(picture, picture_row) : RowText(old_screen, row);
      EXPECT_EQ(shown, expected) << "step " << step << " row " << row;
    }
  }
}

std::string MenuStatus(const TextPage& page) { return RowText(page, 25); }

// The text brings its own trailing space. The ansi artist's line has 44 characters, so column is
// (80 - 44 - 2) / 2 = 17: the ".: " fills 17 to 19, the text 20 to 63 and the ":." 64 and 65. An
// odd length rounds down, so 45 characters start at 16.
std::string Centred(const std::string& text) {
  const int column = (80 - static_cast<int>(text.size()) - 2) / 2;
  std::string row(80, ' ');
  // The 5 is the three characters before the text and the two after it. Replacing as many as are
  // put in keeps the row 80 wide, as RowText returns it.
  row.replace(static_cast<std::size_t>(column - 1), text.size() + 5, ".: " + text + ":.");
  return row;
}

TEST(Spine, TitleRisesHoldsThenMenuThenClosingDropsAndEnds) {
  VirtualHost host;
  host.Press(keys::Escape);
  const auto run = RunVirtual(host);
  ASSERT_FALSE(run.ended_waiting);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.message, "");

  const auto& frames = host.Frames();
  TextPage blank;
  blank.cells.fill(Cell{' ', kStartAttribute});
  ExpectReveal(frames, 0, 0, true, blank, Picture(TitleScreen, kStartAttribute));

  // After the 2 s hold the menu appears over the title.
  const Frame& menu = frames[25];
  EXPECT_EQ(menu.at.count(), kMenuReady_ms);
  // The literal is split because a hex escape takes every hex digit that follows, and the "a" of
  // "ansi" is one.
  EXPECT_EQ(RowText(menu.page, 14, 5, 17), "\xB0" "ansi artist\xB0");
  EXPECT_EQ(RowAttribute(menu.page, 14, 5, 17), MakeAttribute(White, Cyan));
  EXPECT_EQ(RowText(menu.page, 14, 20, 33), " ascii artist ");
  EXPECT_EQ(RowAttribute(menu.page, 14, 20, 33), MakeAttribute(DarkGrey, Black));
  EXPECT_EQ(MenuStatus(menu.page), Centred("apply for dravlens tovask as an ansi artist "));
  // These three ranges are the parts Centred lays out for a text of 44 characters: opening, text,
  // closing.
  EXPECT_EQ(RowAttribute(menu.page, 25, 17, 19), MakeAttribute(DarkGrey, Black));
  EXPECT_EQ(RowAttribute(menu.page, 25, 20, 63), MakeAttribute(White, Black));
  EXPECT_EQ(RowAttribute(menu.page, 25, 64, 65), MakeAttribute(DarkGrey, Black));
  EXPECT_FALSE(menu.cursor.Visible());

  // Escape: the closing screen drops over the menu, is held, and the program ends with an
  // underline cursor at (1, 25).
  ExpectReveal(frames, 26, kMenuReady_ms, false, menu.page, Picture(ClosingScreen, CurrentAttribute()));
  // 3250 ms to the menu, then 1250 ms of reveal and 2000 ms of hold: 6500 ms in all. The menu
  // itself takes no time, because the Escape is already waiting in the script.
  EXPECT_EQ(host.Now().count(), kMenuReady_ms + kTitleRevealEnd_ms + 2000);
  const Frame& last = frames.back();
  EXPECT_TRUE(last.cursor.Visible());
  EXPECT_EQ(last.cursor.column, 1);
  EXPECT_EQ(last.cursor.row, 25);
  EXPECT_EQ(last.cursor.start_line, 6);
  EXPECT_EQ(last.cursor.end_line, 7);
}

TEST(Spine, MonochromeEndsWithItsUnderline) {
  VirtualHost host(DisplayKind::Monochrome);
  host.Press(keys::Escape);
  RunVirtual(host);
  EXPECT_EQ(host.Frames().back().cursor.start_line, 12);
  EXPECT_EQ(host.Frames().back().cursor.end_line, 13);
}

// Walk the menu with a list of keys; the status row tells which item is selected.
struct MenuWalk {
  std::vector<KeyStroke> keys;
  // The text without its frame but with its trailing space, as Centred needs it.
  std::string status;
};

class MenuWalkTest : public ::testing::TestWithParam<MenuWalk> {};

TEST_P(MenuWalkTest, SelectsWithoutWrapping) {
  VirtualHost host;
  for (KeyStroke key : GetParam().keys) host.Press(key);
  const auto run = RunVirtual(host);
  // No script here holds an Escape, so running out of input at the menu is the expected end, and
  // it leaves the menu on the page to be read.
  ASSERT_TRUE(run.ended_waiting);
  EXPECT_EQ(MenuStatus(ThePc().page), Centred(GetParam().status));
}

// Four Rights lead from the first item to the last, so the case with six shows that the extra two
// change nothing; the two Lefts do the same at the first item.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuWalkTest,
    ::testing::Values(MenuWalk{{}, "apply for dravlens tovask as an ansi artist "},
                      MenuWalk{{keys::Right}, "apply for dravlens tovask as an ascii artist "},
                      MenuWalk{{keys::Right, keys::Right}, "apply for dravlens tovask as a rip artist "},
                      MenuWalk{{keys::Right, keys::Right, keys::Right}, "apply for dravlens tovask as a vga artist "},
                      MenuWalk{{keys::Right, keys::Right, keys::Right, keys::Right, keys::Right, keys::Right},
                               "apply for dravlens tovask as \"other\" "},
                      MenuWalk{{keys::Right, keys::Right, keys::Left}, "apply for dravlens tovask as an ascii artist "},
                      MenuWalk{{keys::Left, keys::Left}, "apply for dravlens tovask as an ansi artist "}));

TEST(Spine, HighlightMovesAndOldItemGoesPlain) {
  VirtualHost host;
  host.Press(keys::Right).Press(keys::Right).Press(keys::Right).Press(keys::Right);
  RunVirtual(host);
  const TextPage& page = ThePc().page;
  EXPECT_EQ(RowText(page, 14, 64, 76), "\xB0" "apply other\xB0");
  EXPECT_EQ(RowAttribute(page, 14, 64, 76), MakeAttribute(White, Cyan));
  // The item just left gets spaces in place of its \xB0 marks and loses its highlight.
  EXPECT_EQ(RowText(page, 14, 50, 61), " vga artist ");
  EXPECT_EQ(RowAttribute(page, 14, 50, 61), MakeAttribute(DarkGrey, Black));
  // The longest status text, 37 characters, starts its ".: " at column 20.
  EXPECT_EQ(RowText(page, 25, 20, 61), ".: apply for dravlens tovask as \"other\" :.");
}

// Keys that must leave the menu exactly as it was, without a single write: each case walks to
// an item, then presses keys that must do nothing there.
struct IdleKeys {
  int rights;
  std::vector<KeyStroke> keys;
};

TEST(Spine, IgnoredKeysAndEdgesRedrawNothing) {
  const std::vector<IdleKeys> cases = {
      {0, {keys::Left}},
      {4, {keys::Right}},
      {1, {keys::Char('a'), keys::Char('Z'), keys::Char('5'), keys::Char(' '), keys::Tab, keys::Backspace}},
      {2, {keys::Up, keys::Down, keys::Home, keys::End, keys::PageUp, keys::F1, keys::F12, keys::Delete}},
      {3, {keys::Char(0xE9), keys::Char(0x85)}},
  };
  for (const IdleKeys& c : cases) {
    VirtualHost host;
    for (int i = 0; i < c.rights; ++i) host.Press(keys::Right);
    RunVirtual(host);
    // A copy, taken before the second run, because ThePc() is read again after it.
    const TextPage before = ThePc().page;
    const auto writes_before = ThePc().console_writes;

    VirtualHost again;
    for (int i = 0; i < c.rights; ++i) again.Press(keys::Right);
    for (KeyStroke key : c.keys) again.Press(key);
    RunVirtual(again);
    EXPECT_EQ(ThePc().page, before) << "case at item " << c.rights;
    // Equal pages alone would miss a redraw of the same contents; the write count shows it. The
    // comparison relies on both runs counting from the same start.
    EXPECT_EQ(ThePc().console_writes, writes_before) << "case at item " << c.rights;
  }
}

TEST(Spine, KeysTypedDuringTheTitleAreDiscarded) {
  VirtualHost host;
  // One key falls in the reveal and two in the hold, all before 3250 ms. A kept Right would change
  // the status row, and a kept Escape would end the run.
  host.Press(keys::Right, Millis{100}).Press(keys::Escape, Millis{1500}).Press(keys::Right, Millis{3000});
  const auto run = RunVirtual(host);
  ASSERT_TRUE(run.ended_waiting) << "the Escape typed during the title must not end the program";
  EXPECT_EQ(MenuStatus(ThePc().page), Centred("apply for dravlens tovask as an ansi artist "));
}

TEST(Spine, CtrlBreakAtTheMenuEndsWith255) {
  VirtualHost host;
  host.Press(keys::Right).Add(BreakPress{});
  const auto run = RunVirtual(host);
  ASSERT_FALSE(run.ended_waiting);
  EXPECT_EQ(run.result.exit_code, 255);
  EXPECT_EQ(run.result.message, "^C");
  // The Right before the break still shows, and no closing screen has covered the menu.
  EXPECT_EQ(MenuStatus(ThePc().page), Centred("apply for dravlens tovask as an ascii artist ")) << "the screen stays";
}

TEST(Spine, CtrlBreakDuringTheTitleActsAtTheMenu) {
  VirtualHost host;
  host.Add(BreakPress{}, Millis{500});
  const auto run = RunVirtual(host);
  EXPECT_EQ(run.result.exit_code, 255);
  // The break comes at 500 ms, within the reveal, yet the clock stops at exactly 3250: the title
  // is played to its end and the break acts when the menu first waits for a key.
  EXPECT_EQ(host.Now().count(), kMenuReady_ms);
}

}  // namespace
}  // namespace dravapp
