// The text page drawn as a VGA showed it: colours, the ninth dot, the stretch to 4:3, blink,
// the cursor's shapes and box, and only what changed redrawn.
#include "platform/browser/vga_screen.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/pc/vga_font.h"

namespace dravapp {
namespace {

using Millis = std::chrono::milliseconds;

// Column and row count from 1, as the page counts them. The cells around the one under test are
// plain blanks without blink, so whatever a test sees comes from that cell.
TextPage PageWith(int column, int row, Cell cell) {
  TextPage page;
  page.cells.fill(Cell{' ', MakeAttribute(LightGrey, Black)});
  page.At(column, row) = cell;
  return page;
}

// The dot at (`dot`, `line`) of the cell at (`column`, `row`), on the first pixel row of that line.
std::uint32_t DotAt(const VgaScreen& screen, int column, int row, int dot, int line) {
  return screen.PixelAt((column - 1) * kCellWidth_dots + dot, PixelRowOf((row - 1) * kCellHeight_lines + line));
}

TEST(VgaScreen, EveryDotIsTheGlyphInTheCellsColours) {
  // B3h and E0h lie outside the range whose ninth dot repeats the eighth, so theirs must stay
  // background; C4h, DBh and DFh lie inside it, DFh being its last.
  for (int ch : {int{'A'}, 0xB3, 0xC4, 0xDB, 0xDF, 0x01, 0xE0}) {
    const std::uint8_t attr = MakeAttribute(Yellow, Blue);
    const TextPage page = PageWith(40, 13, Cell{static_cast<std::uint8_t>(ch), attr});
    VgaScreen screen;
    screen.Draw(page, Millis{0});
    for (int line = 0; line < kCellHeight_lines; ++line) {
      // The font holds one byte per glyph line, the leftmost dot in the top bit.
      const std::uint8_t bits = kVgaFont[static_cast<std::size_t>(ch * kGlyphLines + line)];
      for (int dot = 0; dot < 9; ++dot) {
        // The ninth dot repeats the eighth for the line and block characters C0h-DFh.
        const bool on = dot < 8 ? ((bits << dot) & 0x80) != 0 : (ch >= 0xC0 && ch <= 0xDF && (bits & 1) != 0);
        EXPECT_EQ(DotAt(screen, 40, 13, dot, line), on ? 0xFFFF55u : 0x0000AAu)
            << "char " << ch << " line " << line << " dot " << dot;
      }
    }
  }
}

TEST(VgaScreen, SixteenColoursOfThePalette) {
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    VgaScreen screen;
    // The full block shows only foreground. From 8 up the background is the dark partner of the
    // colour, so a lost intensity bit would show: 12 would give AA0000h, not FF5555h.
    screen.Draw(PageWith(1, 1, Cell{0xDB, MakeAttribute(static_cast<std::uint8_t>(colour), colour & 7)}), Millis{0});
    EXPECT_EQ(DotAt(screen, 1, 1, 3, 3), expected[colour]) << colour;
  }
}

TEST(VgaScreen, FourHundredLinesFillFiveHundredFortyRows) {
  VgaScreen screen;
  TextPage page;
  page.cells.fill(Cell{0xDB, MakeAttribute(White, Black)});
  page.At(80, 25) = Cell{' ', MakeAttribute(White, Red)};
  screen.Draw(page, Millis{0});
  EXPECT_EQ(screen.PixelAt(0, 0), 0xFFFFFFu);
  EXPECT_EQ(screen.PixelAt(kScreenWidth_px - 1, kScreenHeight_px - 1), 0xAA0000u);
  // The ninth dot of column 79, just left of the red cell: the block's white must reach right up
  // to the border.
  EXPECT_EQ(screen.PixelAt(kScreenWidth_px - 10, kScreenHeight_px - 1), 0xFFFFFFu);
  // Every line shows on one or two rows, 540 in all.
  for (int line = 0; line < kScanLines; ++line) {
    const int rows = PixelRowOf(line + 1) - PixelRowOf(line);
    EXPECT_TRUE(rows == 1 || rows == 2) << line;
  }
  // One past the last line is a valid argument, which lets the bottom edge of row 25 be worked out
  // like any other.
  EXPECT_EQ(PixelRowOf(kScanLines), kScreenHeight_px);
}

TEST(VgaScreen, BlinkingCellsShowTheirBackgroundHalfTheTime) {
  const TextPage page = PageWith(5, 5, Cell{0xDB, MakeAttribute(LightRed, Blue, true)});
  VgaScreen screen;
  screen.Draw(page, Millis{0});
  EXPECT_EQ(DotAt(screen, 5, 5, 0, 0), 0xFF5555u);
  // 16 frames of the 70.086 Hz refresh on, 16 off.
  const std::optional<Millis> change = screen.NextBlinkChange(page, Millis{0});
  ASSERT_TRUE(change);
  // 16 / 70.086 s is 228.3 ms, rounded up so that a redraw at that time already finds the cell
  // off.
  EXPECT_EQ(change->count(), 229);
  EXPECT_FALSE(screen.Draw(page, *change).Empty());
  EXPECT_EQ(DotAt(screen, 5, 5, 0, 0), 0x0000AAu);
  // The second change falls at 32 frames, about 456.6 ms, so 460 is in the next lit phase.
  screen.Draw(page, Millis{460});
  EXPECT_EQ(DotAt(screen, 5, 5, 0, 0), 0xFF5555u);
  EXPECT_FALSE(screen.NextBlinkChange(PageWith(5, 5, Cell{'x', 0x07}), Millis{0}));
}

struct CursorCase {
  std::uint8_t start_line, end_line;
  std::optional<std::pair<int, int>> lines;
};

TEST(VgaScreen, CursorShapesAsTheVgaBiosEmulatesThem) {
  // With 8-line shapes, end 7 becomes 15 and starts 0 and 4 become 1 and 9, but the underline
  // starts at 14, not 13. A start below the end line shows no cursor.
  const CursorCase cases[] = {
      {6, 7, std::pair{14, 15}},  // underline
      {4, 7, std::pair{9, 15}},   // half block
      {0, 7, std::pair{1, 15}},
      {CursorState::kCursorOff, 0, std::nullopt},
      {12, 13, std::pair{12, 13}},  // already in 16-line terms
      {7, 3, std::nullopt},
  };
  for (const CursorCase& c : cases) {
    const auto lines = EmulatedCursor(CursorState{1, 1, c.start_line, c.end_line});
    ASSERT_EQ(lines.has_value(), c.lines.has_value()) << int(c.start_line) << "-" << int(c.end_line);
    if (lines) {
      EXPECT_EQ(std::pair(lines->top, lines->bottom), *c.lines) << int(c.start_line) << "-" << int(c.end_line);
    }
  }
}

TEST(VgaScreen, TheCursorIsABoxOverItsLinesInTheCellsForeground) {
  const TextPage page = PageWith(10, 3, Cell{'x', MakeAttribute(LightGreen, Blue, true)});
  const std::optional<CursorBox> underline = CursorBoxOf(page, CursorState{10, 3, 6, 7});
  ASSERT_TRUE(underline);
  const int cell_top = 2 * kCellHeight_lines;
  EXPECT_EQ(underline->rect, (PixelRect{81, PixelRowOf(cell_top + 14), 9, PixelRowOf(cell_top + 16) - PixelRowOf(cell_top + 14)}));
  EXPECT_EQ(underline->rgb, 0x55FF55u);
  const std::optional<CursorBox> half = CursorBoxOf(page, CursorState{80, 25, 4, 7});
  ASSERT_TRUE(half);
  EXPECT_EQ(half->rect, (PixelRect{711, PixelRowOf(24 * 16 + 9), 9, kScreenHeight_px - PixelRowOf(24 * 16 + 9)}));
  EXPECT_FALSE(CursorBoxOf(page, CursorState{10, 3, CursorState::kCursorOff, 0}));
  // The cursor never redraws the picture.
  VgaScreen screen;
  screen.Draw(page, Millis{0});
  // 100 ms is still within the first lit phase, so the blinking cell gives no reason to redraw
  // either.
  EXPECT_TRUE(screen.Draw(page, Millis{100}).Empty());
}

TEST(VgaScreen, OnlyWhatChangedIsRedrawn) {
  TextPage page = PageWith(1, 1, Cell{'a', 0x07});
  VgaScreen screen;
  const PixelRect first = screen.Draw(page, Millis{0});
  EXPECT_EQ(first.width * first.height, kScreenWidth_px * kScreenHeight_px);
  EXPECT_TRUE(screen.Draw(page, Millis{5000}).Empty());
  page.At(10, 3) = Cell{'b', 0x07};
  page.At(12, 4) = Cell{'c', 0x1F};
  // One rectangle encloses both changed cells: columns 10 to 12 and rows 3 to 4, so x is 81, the
  // width 27, and the scan lines run from 32 up to 64.
  const PixelRect changed = screen.Draw(page, Millis{5000});
  EXPECT_EQ(changed.x, 9 * kCellWidth_dots);
  EXPECT_EQ(changed.width, 3 * kCellWidth_dots);
  EXPECT_EQ(changed.y, PixelRowOf(2 * kCellHeight_lines));
  EXPECT_EQ(changed.height, PixelRowOf(4 * kCellHeight_lines) - PixelRowOf(2 * kCellHeight_lines));
}

}  // namespace
}  // namespace dravapp
