// Whether the terminal draws East Asian ambiguous-width characters two cells wide, as CJK
// set-ups often do (xterm -cjk_width, VTE's ambiguous-width setting). Every block and shade of
// the PC's pictures is such a character, so such a terminal tears the pictures apart.
#pragma once

#include <string>

namespace dravapp {

// Draws one such character on row 2 and asks where the cursor went (ESC [ 6 n), waiting a short
// while for the answer. Called with the terminal raw and the program's screen up; bytes that
// come meanwhile and are not the answer (keys typed at once) go to `early_input`. No answer in
// time counts as narrow.
bool DrawsAmbiguousWide(std::string& early_input);

}  // namespace dravapp
