// A picture written as a source (the format crunch.h describes), for the importer.
#pragma once

#include <string>
#include <string_view>

#include "tools/crunch.h"
#include "tools/sauce.h"

namespace dravapp::crunch_tool {

// The source of `picture` with `sauce` in its header lines: glyphs in UTF-8, colours as hex
// digits with `.` for a repeat, `-` where a cell is unwritten. Given the source it replaces
// (`previous`, a readable source, or empty), the writer keeps that file's comments, layout and
// the notes after each row, and every cell's letter that still says the same, so a picture
// that did not change comes back as the same text.
std::string WriteArt(const Picture& picture, const SauceFields& sauce, std::string_view previous = {});

}  // namespace dravapp::crunch_tool
