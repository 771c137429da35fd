// The crunched picture format and its decoder.
//
// A stream of bytes, read in order, with a running attribute that starts at 0:
//   00h-0Fh  foreground = byte            10h-17h  background = byte - 10h
//   18h      new row: row start + 80 cells, output position to it
//   19h n    n + 1 spaces                 1Ah n c  n + 1 copies of c
//   1Bh      blink bit toggled            1Ch-1Fh  ignored
//   20h-FFh  one cell of that character
#pragma once

#include <cstdint>

#include "platform/pc/text_page.h"

namespace dravapp {

namespace crunch {
inline constexpr std::uint8_t kLastForeground = 0x0F;
inline constexpr std::uint8_t kFirstBackground = 0x10;
inline constexpr std::uint8_t kLastBackground = 0x17;
inline constexpr std::uint8_t kNewRow = 0x18;
inline constexpr std::uint8_t kSpaces = 0x19;
inline constexpr std::uint8_t kRepeat = 0x1A;
inline constexpr std::uint8_t kBlink = 0x1B;
inline constexpr std::uint8_t kFirstCharacter = 0x20;
}  // namespace crunch

// Decode `length` bytes into `page` from row 1, column 1. Never reads past `length` and never
// writes outside the page; the cursor is not touched.
void DecodeCrunched(const std::uint8_t* image, std::uint16_t length, TextPage& page);

}  // namespace dravapp
