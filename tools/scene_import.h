// Pictures read back from the scene's formats, as the editors save them: .BIN, XBin and .ANS.
// Each reader refuses, naming what and where, anything the program cannot show as it is drawn:
// a picture bigger than the page, a bright background under iCE colours, a font or palette of
// the file's own, colours beyond the PC's 16. A picture smaller than the page stands at its top
// left, the rest of the page blank.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/crunch.h"
#include "tools/sauce.h"

namespace dravapp::crunch_tool {

// Every cell of the page (a NUL comes in as a space), the fields of the file's SAUCE record when
// it has one, and what was left out of the record (a date that is not one, say) and why.
struct Imported {
  Picture picture;
  std::optional<SauceFields> sauce;
  std::vector<std::string> warnings;
};

// Whole rows of cells, up to 25: 80 columns wide without a record, or as wide as a BinaryText
// record says, up to 80.
Imported ImportBin(std::string_view file);
// XBin at most 80 columns wide and 25 rows high, compressed or not, with no palette but the
// PC's own and no font but the VGA's.
Imported ImportXBin(std::string_view file);
// ANSI as the editors write it: CUP, CUU, CUD, CUF, CUB, saving and restoring the cursor,
// SGR 0, 1, 5, 7, 22, 25, 27, 30-37, 39, 40-47 and 49, ED, EL, CR and LF, the wrap after the
// last column (80, or the record's width), the control glyphs DOS draws, and the end at 1Ah, at
// the SAUCE record or at the size the record gives. Nothing may be written below row 25.
Imported ImportAnsi(std::string_view file);
// The reader the file name's extension (.bin, .xb, .ans, in any case) calls for.
Imported ImportByName(std::string_view name, std::string_view file);

// The imported page with the cells an editor cannot mark as unwritten put back: at the end of
// each row, blanks on black where the template leaves cells unwritten (or, with no template,
// every blank on black).
Picture KeepUnwritten(const Picture& imported, const std::optional<Picture>& templ);

// The source for an imported picture, over the source it replaces (`previous`, or empty for a
// new one): its unwritten cells kept as above, and each SAUCE field the file carries in place
// of the source's where it is not blank. Throws ArtError when `previous` cannot be read.
std::string ImportedArt(const Imported& imported, std::string_view previous);

}  // namespace dravapp::crunch_tool
