// Pictures read back from the scene's formats, as the editors save them: .BIN, XBin and .ANS.
// Each reader refuses, naming what and where, anything the program cannot show as it is drawn:
// another size, iCE colours, a font or palette of the file's own, colours beyond the PC's 16.
#pragma once

#include <optional>
#include <string_view>

#include "tools/crunch.h"
#include "tools/sauce.h"

namespace dravapp::crunch_tool {

// Every cell of the page (a NUL comes in as a space), and the fields of the file's SAUCE
// record when it has one.
struct Imported {
  Picture picture;
  std::optional<SauceFields> sauce;
};

// 4000 bytes of cells, with or without a BinaryText record 80 columns wide.
Imported ImportBin(std::string_view file);
// XBin 80 columns wide and at most 25 rows high, compressed or not, with no palette but the
// PC's own; rows it leaves out are blank.
Imported ImportXBin(std::string_view file);
// ANSI as the editors write it: CUP, CUU, CUD, CUF, CUB, saving and restoring the cursor,
// SGR 0, 1, 5, 7, 22, 25, 27, 30-37 and 40-47, ED, EL, CR and LF, the wrap after column 80, and
// the end at 1Ah, at the SAUCE record or at the size the record gives. Nothing may be written
// below row 25.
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
