// Screen slots and the row-by-row reveal.
#include "screens/slots.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/timer.h"

namespace dravapp {

namespace {

// Off-screen copies of the page live in `slots`, which owns each from its first capture until it
// is freed. CaptureScreen fills a slot, RestoreSlot copies it back at once and RevealSlot does so
// in steps with a delay after each; both set the saved cursor last. Slot numbers start at 1, so
// they are range-checked and then lowered by one to index the array.
constexpr std::chrono::milliseconds kRevealStep{50};

struct ScreenSlot {
  std::uint8_t cursor_column;
  std::uint8_t cursor_row;
  std::uint8_t cursor_top;
  std::uint8_t cursor_bottom;
  std::uint8_t rows;
  std::vector<Cell> cells;  // rows x 80, row after row
};

std::array<std::unique_ptr<ScreenSlot>, kLastSlot> slots;
int screen_rows = kRows;

// Null means a number out of range or an empty slot, so callers need one test for both.
ScreenSlot* Filled(int slot) {
  if (slot < kFirstSlot || slot > kLastSlot) return nullptr;
  return slots[static_cast<std::size_t>(slot - 1)].get();
}

void SetSavedCursor(const ScreenSlot& s) {
  MoveCursor(s.cursor_column, s.cursor_row);
  SetCursorShape(ScanLines{s.cursor_top, s.cursor_bottom});
}

// Copy slot rows [first, first + count) to visible rows starting at `to_row`, all from 1.
void CopyRows(const ScreenSlot& s, int first, int count, int to_row) {
  // Rows count from 1, so row 3 starts at cell 160. The caller keeps the range inside the slot and
  // the page.
  auto from = s.cells.begin() + (first - 1) * kColumns;
  std::copy(from, from + count * kColumns, VisiblePage().cells.begin() + (to_row - 1) * kColumns);
}

}  // namespace

void DetectScreenRows() { screen_rows = kRows; }
int ScreenRows() { return screen_rows; }

void CaptureScreen(int slot) {
  if (slot < kFirstSlot || slot > kLastSlot) return;
  auto& held = slots[static_cast<std::size_t>(slot - 1)];
  // A copy of another height is dropped so that its cells are sized anew; one that matches is
  // overwritten without allocating.
  if (held && held->rows != screen_rows) held.reset();
  if (!held) {
    held.reset(new (std::nothrow) ScreenSlot{});
    if (!held) return;
    try {
      held->cells.resize(static_cast<std::size_t>(screen_rows) * kColumns);
    } catch (const std::bad_alloc&) {
      // A slot left without its cells would pass for a filled one in Filled.
      held.reset();
      return;
    }
  }
  const ScanLines shape = ReadCursorShape();
  held->cursor_column = static_cast<std::uint8_t>(CursorColumn());
  held->cursor_row = static_cast<std::uint8_t>(CursorRow());
  held->cursor_top = shape.top;
  held->cursor_bottom = shape.bottom;
  held->rows = static_cast<std::uint8_t>(screen_rows);
  const auto& page = VisiblePage().cells;
  std::copy(page.begin(), page.begin() + screen_rows * kColumns, held->cells.begin());
}

void RestoreSlot(int slot) {
  const ScreenSlot* s = Filled(slot);
  if (!s) return;
  CopyRows(*s, 1, s->rows, 1);
  SetSavedCursor(*s);
}

void FreeSlot(int slot) {
  if (slot < kFirstSlot || slot > kLastSlot) return;
  slots[static_cast<std::size_t>(slot - 1)].reset();
}

void RevealSlot(int slot, RevealDirection direction) {
  const ScreenSlot* s = Filled(slot);
  if (!s) return;
  const int rows = s->rows;
  if (direction == RevealRising) {
    // The picture's top edge enters at the bottom row and climbs.
    for (int k = rows; k >= 1; --k) {
      // With 25 rows, k = 25 puts picture row 1 on the bottom row and k = 1 shows the whole
      // picture; rows above k are not touched.
      CopyRows(*s, 1, rows - k + 1, k);
      Delay(kRevealStep);
    }
  } else {
    // The picture's bottom edge shows first on the top row and descends.
    for (int k = 1; k <= rows; ++k) {
      // With 25 rows, k = 2 puts picture rows 24 and 25 on the top two rows.
      CopyRows(*s, rows - k + 1, k, 1);
      Delay(kRevealStep);
    }
  }
  SetSavedCursor(*s);
}

}  // namespace dravapp
