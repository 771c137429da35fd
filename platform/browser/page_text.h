// The page as text, for what reads the screen other than eyes: a screen reader, the browser's
// find and copy.
#pragma once

#include <string>

#include "platform/pc/text_page.h"

namespace dravapp {

// The 25 rows in UTF-8, each CP437 glyph as its Unicode character, the blanks at a row's end
// left off, one line a row.
std::string PageText(const TextPage& page);

}  // namespace dravapp
