// A picture in the scene's own formats, for its viewers and editors: .BIN, XBin and .ANS, each
// with a SAUCE record saying 80 columns, the VGA font and (where the format has room) 9 dots a
// character. Unwritten cells go out as grey blanks, as the cleared page shows them.
#pragma once

#include <string>
#include <vector>

#include "tools/crunch.h"
#include "tools/sauce.h"

namespace dravapp::crunch_tool {

// Raw cells, 160 bytes a row.
std::string ToBin(const Picture& picture);
// The raw cells and a BinaryText SAUCE record giving the width, as the editors open a .BIN.
std::string ToBinaryText(const Picture& picture, const SauceFields& sauce);
// XBin: the 11-byte header (80x25, the 16-row VGA font, blink mode, no palette or font of its
// own), the raw cells and a SAUCE record saying 80 columns and 25 lines.
std::string ToXBin(const Picture& picture, const SauceFields& sauce);
// ANSI escapes over code page 437: the screen cleared, the rows one after another as the
// editors write them, up to each row's first unwritten cell, the cursor left on the row below
// the picture, and a SAUCE record whose height is the rows written. The control glyphs DOS
// draws go out as they are, as the editors save them; throws ArtError, naming the row and
// column, for the others (NUL, BEL, BS, TAB, LF, CR, 1Ah, ESC), which readers take as controls:
// those go out as .XB or .BIN only.
std::string ToAnsi(const Picture& picture, const SauceFields& sauce);
// What to tell about an .ANS export of `picture`: the control glyphs in it, which a terminal
// shown the file may act on.
std::vector<std::string> AnsiWarnings(const Picture& picture);

}  // namespace dravapp::crunch_tool
