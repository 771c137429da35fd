// The page as text for screen readers and the browser's find: one line a row, CP437 glyphs as
// their Unicode characters, blanks (and code 0, which shows as one) left off a row's end.
#include "platform/browser/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravapp {
namespace {

void Write(TextPage& page, int column, int row, std::string_view cp437) {
  for (char c : cp437) page.At(column++, row) = Cell{static_cast<std::uint8_t>(c), 0x07};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}

TEST(PageText, EveryRowIsALineWithItsGlyphsAndNoTrailingBlanks) {
  TextPage page;
  page.cells.fill(Cell{' ', 0x07});
  Write(page, 1, 1, "HANDLE : Lord Nikk\x82\xFA\xFA");
  Write(page, 3, 2, "\xC9\xCD\xBB");    // a frame's corner, edge and corner
  Write(page, 78, 25, "\x01\x7F\xDB");  // a control code's and 7Fh's glyphs, a block, at the last column
  page.At(10, 3) = Cell{0, 0x07};       // code 0 alone on a row: a blank
  const std::vector<std::string> lines = Lines(PageText(page));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "HANDLE : Lord Nikk\u00e9\u00b7\u00b7");
  EXPECT_EQ(lines[1], "  \u2554\u2550\u2557");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[24], std::string(77, ' ') + "\u263a\u2302\u2588");
}

}  // namespace
}  // namespace dravapp
