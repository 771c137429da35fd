// Console output of the PC: the colour state, the cursor, writes that advance, clears.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/text_page.h"

namespace dravapp {

void SetForeground(std::uint8_t colour);  // 0-15
void SetBackground(std::uint8_t colour);  // 0-7
std::uint8_t CurrentAttribute();

void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();

// Write code page 437 text at the cursor in CurrentAttribute, advancing the cursor, wrapping at
// column 80 and scrolling the page at the bottom. Acts on a pending Ctrl-Break first.
void WriteText(std::string_view text);
// Clear the page to spaces in CurrentAttribute and put the cursor at (1, 1). Both clears act
// on a pending Ctrl-Break first, as writes do.
void ClearPage();
// Clear from the cursor to the end of its row in CurrentAttribute.
void ClearToEndOfRow();

// The visible page, read and written directly.
TextPage& VisiblePage();

// Cursor shape as start and end scan line. Reading gives the low four bits of each; setting
// 0 and 0 hides the cursor, any other pair goes to the display unchanged.
struct ScanLines {
  std::uint8_t top;
  std::uint8_t bottom;
};
ScanLines ReadCursorShape();
void SetCursorShape(ScanLines lines);

DisplayKind Display();

}  // namespace dravapp
