// Whether the terminal draws East Asian ambiguous-width characters two cells wide, as CJK
// set-ups often do (xterm -cjk_width, VTE's ambiguous-width setting). The blocks, shades and
// frames of the PC's pictures are such characters, so such a terminal tears the pictures apart.
#pragma once

#include <string_view>

namespace dravapp {

// The question, in the start-up burst: a full block (U+2588, ambiguous-width, the pictures'
// commonest glyph) drawn at row 2, column 1, then where the cursor went (ESC [ 6 n), then the
// row cleared again (the first frame draws over it anyway).
std::string_view AmbiguousWidthProbe();

// Whether a cursor report at `row` is the answer (the block's row).
bool IsAmbiguousWidthAnswer(int row);
// Whether the answer, the cursor at `row` and `column`, says the block took two cells.
bool AnswerSaysWide(int row, int column);

}  // namespace dravapp
