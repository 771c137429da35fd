// Screen slots and the reveal, on the virtual host.
#include <gtest/gtest.h>

#include "platform/pc/console.h"
#include "platform/pc/pc.h"
#include "screens/cursor_shape.h"
#include "screens/slots.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

using testing::RunPiece;

// A page whose every row is a different letter, so bands are easy to tell apart.
TextPage Lettered(char first, std::uint8_t attr) {
  TextPage page;
  for (int row = 1; row <= kRows; ++row) {
    // Rows 1 to 25 run from A to Y or from a to y. The two ranges do not overlap, so one character
    // tells both which page a cell came from and which row.
    for (int column = 1; column <= kColumns; ++column) page.At(column, row) = Cell{static_cast<std::uint8_t>(first + row - 1), attr};
  }
  return page;
}

class SlotsTest : public ::testing::Test {
 protected:
  // Slots outlive a test's host, so all are freed here; otherwise a test that expects an empty
  // slot could find an earlier test's screen.
  void TearDown() override {
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) FreeSlot(slot);
  }
  VirtualHost host;
};

TEST_F(SlotsTest, RestoreBringsBackPageAndCursor) {
  RunPiece(host, [] {
    VisiblePage() = Lettered('A', 0x1E);
    MoveCursor(7, 9);
    SetCursor(CursorShape::HalfBlock);
    CaptureScreen(3);
    // Page, cursor place and cursor shape all change after the capture, so the values expected
    // below can only come from the slot.
    VisiblePage() = Lettered('a', 0x07);
    MoveCursor(1, 1);
    SetCursor(CursorShape::Hidden);
    RestoreSlot(3);
  });
  EXPECT_EQ(ThePc().page, Lettered('A', 0x1E));
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 9);
  EXPECT_EQ(ReadCursorShape().top, 4);
  EXPECT_EQ(ReadCursorShape().bottom, 7);
  EXPECT_TRUE(ThePc().cursor.Visible());
}

TEST_F(SlotsTest, CaptureOverwritesAFilledSlot) {
  RunPiece(host, [] {
    VisiblePage() = Lettered('A', 0x07);
    CaptureScreen(1);
    VisiblePage() = Lettered('a', 0x07);
    CaptureScreen(1);
    // Without this the page would already show the second capture, and a restore that did nothing
    // would pass.
    ClearPage();
    RestoreSlot(1);
  });
  EXPECT_EQ(ThePc().page, Lettered('a', 0x07));
}

TEST_F(SlotsTest, HiddenCursorComesBackHidden) {
  RunPiece(host, [] {
    SetCursor(CursorShape::Hidden);
    CaptureScreen(5);
    SetCursor(CursorShape::Underline);
    RestoreSlot(5);
  });
  EXPECT_FALSE(ThePc().cursor.Visible());
}

TEST_F(SlotsTest, RefusedAndEmptySlotsChangeNothing) {
  RunPiece(host, [] {
    VisiblePage() = Lettered('A', 0x07);
    MoveCursor(3, 4);
    // These numbers lie outside the slot range, and all three operations must ignore them.
    for (int slot : {0, 11, -1}) {
      CaptureScreen(slot);
      RestoreSlot(slot);
      RevealSlot(slot, RevealRising);
    }
    VisiblePage() = Lettered('a', 0x07);
    // Slot 4 was never filled and slot 6 is freed again before its restore; both count as empty.
    RestoreSlot(4);
    RevealSlot(4, RevealDropping);
    CaptureScreen(6);
    FreeSlot(6);
    RestoreSlot(6);
  });
  EXPECT_EQ(ThePc().page, Lettered('a', 0x07));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(host.Now().count(), 0) << "no reveal ran, so no time passed";
}

struct RevealCase {
  // The second member is a plain function pointer, so the lambdas given for it cannot capture
  // anything.
  RevealDirection direction;
  // Which slot row stands on `visible_row` after `step` (from 1), or 0 for the old screen.
  int (*slot_row_at)(int step, int visible_row);
};

class RevealTest : public SlotsTest, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(RevealTest, BandsMoveOneRowEvery50ms) {
  const RevealCase c = GetParam();
  RunPiece(host, [&] {
    VisiblePage() = Lettered('A', 0x1F);
    MoveCursor(1, 1);
    CaptureScreen(1);
    VisiblePage() = Lettered('a', 0x07);
    MoveCursor(40, 20);
    RevealSlot(1, c.direction);
  });
  const auto& frames = host.Frames();
  ASSERT_EQ(frames.size(), 25u);
  for (int step = 1; step <= 25; ++step) {
    const Frame& frame = frames[static_cast<std::size_t>(step - 1)];
    // The first frame is shown at once and the 25th at 1200 ms. The last step is waited out too,
    // which gives the 1250 ms checked at the end.
    EXPECT_EQ(frame.at.count(), (step - 1) * 50);
    for (int row = 1; row <= kRows; ++row) {
      const int slot_row = c.slot_row_at(step, row);
      // Rising at step 3, row 24 holds slot row 24 - 22 = 2 and so shows B, while row 20 is still
      // outside the band and shows the old t.
      const char expected = slot_row ? static_cast<char>('A' + slot_row - 1) : static_cast<char>('a' + row - 1);
      EXPECT_EQ(frame.page.At(40, row).ch, expected) << "step " << step << " row " << row;
    }
  }
  EXPECT_EQ(host.Now().count(), 25 * 50);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(SlotsTest, WithoutTheFrameLogOnlyTheLatestFrameIsKept) {
  host.KeepFrames(false);
  RunPiece(host, [] {
    VisiblePage() = Lettered('A', 0x1F);
    CaptureScreen(1);
    VisiblePage() = Lettered('a', 0x07);
    RevealSlot(1, RevealRising);
  });
  ASSERT_EQ(host.Frames().size(), 1u);
  // The 25th frame comes after 24 waits, at 1200 ms, and already shows the complete slot page.
  EXPECT_EQ(host.Frames().back().at.count(), 24 * 50);
  EXPECT_EQ(host.Frames().back().page, Lettered('A', 0x1F));
}

// At step 25 both formulas give slot row = visible row, so either direction ends on the whole
// captured page. Dropping at step 3 puts slot rows 23 to 25 on visible rows 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Directions, RevealTest,
    ::testing::Values(
        // Rising: at step s the band is visible rows 26-s..25, holding slot rows 1..s.
        RevealCase{RevealRising, [](int step, int row) { return row >= 26 - step ? row - (25 - step) : 0; }},
        // Dropping: at step s the band is visible rows 1..s, holding slot rows 26-s..25.
        RevealCase{RevealDropping, [](int step, int row) { return row <= step ? row + 25 - step : 0; }}));

}  // namespace
}  // namespace dravapp
