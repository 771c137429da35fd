// The last page as text for the shell's screen after the program ends: it stays under the
// prompt, as it did on DOS.
#pragma once

#include <string>

#include "platform/pc/text_page.h"
#include "platform/terminal/colours.h"

namespace dravapp {

// The page's rows, the first `width` columns of each, in UTF-8 with CR LF; with `sgr`, in its
// colours at `depth`, the colours reset at the end of each row.
std::string LastScreenText(const TextPage& page, int width, ColourDepth depth, bool sgr);

}  // namespace dravapp
