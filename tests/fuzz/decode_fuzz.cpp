// The crunched-picture decoder on arbitrary streams.
//
// Input: two bytes of the length the decoder is told (little-endian, cut to what follows), then
// the stream. The decoder gets a heap copy of exactly that many bytes, so AddressSanitizer sees
// any read past the length, and the page sits between two canaries. Whatever it draws must also
// survive the crunch encoder: encoded and decoded again, the page comes back cell for cell.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "screens/crunched.h"
#include "tools/crunch.h"

namespace {

using dravapp::Cell;
using dravapp::TextPage;

constexpr Cell kCanary{0xA5, 0x5A};

struct GuardedPage {
  std::array<Cell, 64> before;
  TextPage page;
  std::array<Cell, 64> after;
};

void Decode(const std::uint8_t* bytes, std::uint16_t length, Cell blank, GuardedPage& guarded) {
  guarded.before.fill(kCanary);
  guarded.after.fill(kCanary);
  guarded.page.cells.fill(blank);
  // Exactly `length` bytes on the heap; a zero-length stream still gets a valid pointer.
  std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[length == 0 ? 1 : length]);
  if (length != 0) std::memcpy(image.get(), bytes, length);
  dravapp::DecodeCrunched(image.get(), length, guarded.page);
  FUZZ_CHECK(std::all_of(guarded.before.begin(), guarded.before.end(), [](const Cell& c) { return c == kCanary; }));
  FUZZ_CHECK(std::all_of(guarded.after.begin(), guarded.after.end(), [](const Cell& c) { return c == kCanary; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t stream_size = std::min<std::size_t>(size - 2, 0xFFFF);
  const auto told = static_cast<std::size_t>(data[0] | (data[1] << 8));
  const auto length = static_cast<std::uint16_t>(std::min(told, stream_size));
  const std::uint8_t* stream = data + 2;

  // Decoded over two different blanks: a cell the stream wrote is the same in both, one it
  // left shows its blank. The decoder never reads the page, so nothing else may differ.
  constexpr Cell kBlankA{0x00, 0x00};
  constexpr Cell kBlankB{0xFF, 0xFF};
  auto a = std::make_unique<GuardedPage>();
  auto b = std::make_unique<GuardedPage>();
  Decode(stream, length, kBlankA, *a);
  Decode(stream, length, kBlankB, *b);
  dravapp::crunch_tool::Picture picture;
  for (std::size_t i = 0; i < picture.cells.size(); ++i) {
    const bool written = a->page.cells[i] == b->page.cells[i];
    FUZZ_CHECK(written || (a->page.cells[i] == kBlankA && b->page.cells[i] == kBlankB));
    if (written) picture.cells[i] = a->page.cells[i];
  }

  // Output starts at a row's first cell and runs on, so each row is a written part and then
  // an unwritten rest: the shape the crunch encoder can hold.
  for (int row = 0; row < dravapp::kRows; ++row) {
    bool unwritten_seen = false;
    for (int column = 0; column < dravapp::kColumns; ++column) {
      const bool written = picture.cells[static_cast<std::size_t>(row * dravapp::kColumns + column)].has_value();
      FUZZ_CHECK(!(unwritten_seen && written));
      unwritten_seen = unwritten_seen || !written;
    }
  }

  // Crunched again and decoded, the picture comes back cell for cell.
  const std::vector<std::uint8_t> crunched = dravapp::crunch_tool::Crunch(picture);
  FUZZ_CHECK(crunched.size() <= 0xFFFF);
  auto again = std::make_unique<GuardedPage>();
  Decode(crunched.data(), static_cast<std::uint16_t>(crunched.size()), kBlankA, *again);
  FUZZ_CHECK(again->page == a->page);
  return 0;
}
