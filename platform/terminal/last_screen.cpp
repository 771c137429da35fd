// The last screen: one SGR per change of attribute, CP437 glyphs in UTF-8.
#include "platform/terminal/last_screen.h"

#include <string_view>

#include "platform/pc/cp437.h"

namespace dravapp {

// Builds the text row by row; a run of cells with one attribute shares one colour sequence.
std::string LastScreenText(const TextPage& page, int width, ColourDepth depth, bool sgr) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    // Matches no attribute, so each row's first cell sends its colours again after the previous
    // row's reset.
    int current_attr = -1;
    for (int column = 1; column <= width; ++column) {
      const Cell& cell = page.At(column, row);
      const TerminalLook look = LookOf(cell.attr, depth);
      if (sgr && cell.attr != current_attr) {
        out += SgrOf(look, depth);
        current_attr = cell.attr;
      }
      // A blank look hides its character even without colours.
      const char glyph = look.blank ? ' ' : static_cast<char>(cell.ch);
      out += Cp437ToUtf8(std::string_view(&glyph, 1));
    }
    if (sgr) out += kSgrReset;
    out += "\r\n";
  }
  return out;
}

}  // namespace dravapp
