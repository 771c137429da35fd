// Decoder of the crunched picture format.
#include "screens/crunched.h"

namespace dravapp {

// Walks the stream once with a running attribute and an output position that put advances.
// row_start is kept apart, so a new row begins 80 cells after the last row's start, however far
// the output ran.
void DecodeCrunched(const std::uint8_t* image, std::uint16_t length, TextPage& page) {
  constexpr std::size_t kPageCells = static_cast<std::size_t>(kColumns) * kRows;
  std::size_t out = 0;
  std::size_t row_start = 0;
  std::uint8_t attr = 0;
  auto put = [&](std::uint8_t ch) {
    // Past the page the position still counts but nothing is stored.
    if (out < kPageCells) page.cells[out] = Cell{ch, attr};
    ++out;
  };

  for (std::size_t in = 0; in < length;) {
    const std::uint8_t code = image[in++];
    if (code <= crunch::kLastForeground) {
      attr = static_cast<std::uint8_t>((attr & ~kForegroundMask) | code);
    } else if (code <= crunch::kLastBackground) {
      attr = static_cast<std::uint8_t>((attr & ~kBackgroundMask) | ((code - crunch::kFirstBackground) << 4));
    } else if (code == crunch::kNewRow) {
      row_start += kColumns;
      out = row_start;
    } else if (code == crunch::kSpaces) {
      if (in >= length) return;
      // A count byte of 0 gives one space, 255 gives 256.
      const int count = image[in++] + 1;
      for (int i = 0; i < count; ++i) put(' ');
    } else if (code == crunch::kRepeat) {
      // Both operand bytes must be there; a run cut off by the end stops the decoding.
      if (in + 1 >= length) return;
      const int count = image[in++] + 1;
      const std::uint8_t ch = image[in++];
      for (int i = 0; i < count; ++i) put(ch);
    } else if (code == crunch::kBlink) {
      attr ^= kBlinkBit;
    } else if (code >= crunch::kFirstCharacter) {
      put(code);
    }
  }
}

}  // namespace dravapp
