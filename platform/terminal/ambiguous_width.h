// Whether the terminal draws East Asian ambiguous-width characters two cells wide, as CJK
// set-ups often do (xterm -cjk_width, VTE's ambiguous-width setting). The blocks, shades and
// frames of the PC's pictures are such characters, so such a terminal tears the pictures apart.
#pragma once

#include <cstdint>
#include <string_view>

namespace dravapp {

// The question, in the start-up burst: a full block (U+2588, ambiguous-width, the pictures'
// commonest glyph) drawn at row 2, column 1, then where the cursor went (ESC [ 6 n), then the
// row cleared again (the first frame draws over it anyway).
std::string_view AmbiguousWidthProbe();

// What the answer said: the block took one cell (Narrow), two (Wide), or a cell for each of its
// three bytes (NoUtf8: the terminal draws bytes as glyphs, as Eterm and bulletin-board
// terminals do); Unknown until it came.
enum class WidthVerdict : std::uint8_t { Unknown, Narrow, Wide, NoUtf8 };

// Whether a cursor report at `row` is the answer (the block's row).
bool IsAmbiguousWidthAnswer(int row);
// What the answer, the cursor at `row` and `column`, says.
WidthVerdict VerdictOf(int row, int column);

}  // namespace dravapp
