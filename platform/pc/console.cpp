// Console output on the virtual PC's text page.
#include "platform/pc/console.h"

#include <algorithm>

#include "platform/pc/keyboard.h"
#include "platform/pc/pc.h"

namespace dravapp {

void SetForeground(std::uint8_t colour) {
  auto& attr = ThePc().current_attribute;
  // Only the foreground bits change; the background set earlier stays.
  attr = static_cast<std::uint8_t>((attr & ~kForegroundMask) | (colour & kForegroundMask));
}

void SetBackground(std::uint8_t colour) {
  auto& attr = ThePc().current_attribute;
  // Keeps three bits and moves them to bits 4-6, so colour 9 acts as 1 and gives 10h.
  attr = static_cast<std::uint8_t>((attr & ~kBackgroundMask) | ((colour & 0x07) << 4));
}

std::uint8_t CurrentAttribute() { return ThePc().current_attribute; }

void MoveCursor(int column, int row) {
  // A position off the page is ignored whole, which keeps the cursor on a real cell for WriteText.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  ThePc().cursor.column = column;
  ThePc().cursor.row = row;
}

int CursorColumn() { return ThePc().cursor.column; }
int CursorRow() { return ThePc().cursor.row; }

namespace {

void ScrollUp() {
  auto& cells = ThePc().page.cells;
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kColumns, cells.end(), Cell{' ', ThePc().current_attribute});
}

}  // namespace

void WriteText(std::string_view text) {
  // May throw, so it comes before any change: a break leaves the page and cursor untouched.
  CheckBreak();
  Pc& pc = ThePc();
  ++pc.console_writes;
  for (char c : text) {
    // Control codes are stored as glyphs too; a line feed does not move to the next row.
    pc.page.At(pc.cursor.column, pc.cursor.row) = Cell{static_cast<std::uint8_t>(c), pc.current_attribute};
    if (++pc.cursor.column > kColumns) {
      pc.cursor.column = 1;
      // Filling the last cell of the bottom row scrolls at once, without waiting for another
      // character.
      if (++pc.cursor.row > kRows) {
        pc.cursor.row = kRows;
        ScrollUp();
      }
    }
  }
}

void ClearPage() {
  CheckBreak();
  Pc& pc = ThePc();
  ++pc.console_writes;
  pc.page.cells.fill(Cell{' ', pc.current_attribute});
  pc.cursor.column = 1;
  pc.cursor.row = 1;
}

void ClearToEndOfRow() {
  CheckBreak();
  Pc& pc = ThePc();
  ++pc.console_writes;
  // The cursor itself stays where it is.
  for (int column = pc.cursor.column; column <= kColumns; ++column) {
    pc.page.At(column, pc.cursor.row) = Cell{' ', pc.current_attribute};
  }
}

// Changes made through this reference skip CheckBreak and are not counted in console_writes.
TextPage& VisiblePage() { return ThePc().page; }

ScanLines ReadCursorShape() {
  const CursorState& cursor = ThePc().cursor;
  // The high bits are lost: a start line set as 27h reads back as 7.
  return ScanLines{static_cast<std::uint8_t>(cursor.start_line & 0x0F), static_cast<std::uint8_t>(cursor.end_line & 0x0F)};
}

void SetCursorShape(ScanLines lines) {
  CursorState& cursor = ThePc().cursor;
  if (lines.top == 0 && lines.bottom == 0) {
    cursor.start_line = CursorState::kCursorOff;
    cursor.end_line = 0;
  } else {
    cursor.start_line = lines.top;
    cursor.end_line = lines.bottom;
  }
}

DisplayKind Display() { return ThePc().display; }

}  // namespace dravapp
