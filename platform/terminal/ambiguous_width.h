// Whether the terminal draws East Asian ambiguous-width characters two cells wide, as CJK
// set-ups often do (xterm -cjk_width, VTE's ambiguous-width setting). The blocks, shades and
// frames of the PC's pictures are such characters, so such a terminal tears the pictures apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

// The question: a full block (U+2588, ambiguous-width, the pictures' commonest glyph) drawn at
// row 2, column 1, then where the cursor went (ESC [ 6 n).
std::string_view AmbiguousWidthProbe();

// The answer "ESC [ 2 ; column R" taken out of `bytes`: whether the block took two cells.
// Nothing, and `bytes` as they were, while it has not come whole.
std::optional<bool> TakeAmbiguousWidthAnswer(std::string& bytes);

// Asks the question with the terminal raw and the program's screen up, waiting a short while
// for the answer. Bytes that come meanwhile and are not the answer (keys typed at once) go to
// `early_input`. No answer in time counts as narrow.
bool DrawsAmbiguousWide(std::string& early_input);

}  // namespace dravapp
