// The .ANS importer on arbitrary files.
//
// Input: the file. The importer either refuses it with an ArtError or gives a whole page in
// which every glyph below 20h is one DOS draws. What it gives must survive the rest of the
// round trip: exported as .XB, and as .ANS where it holds no such glyph (that export refuses
// them), and imported again, the same page and the same SAUCE fields; written as a new source
// and read back, the same picture and fields; and the picture crunches.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tools/art_writer.h"
#include "tools/crunch.h"
#include "tools/sauce.h"
#include "tools/scene_export.h"
#include "tools/scene_import.h"

namespace {

using namespace dravapp::crunch_tool;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  Imported imported;
  try {
    imported = ImportAnsi(file);
  } catch (const ArtError&) {
    return 0;
  }
  for (const auto& cell : imported.picture.cells) {
    FUZZ_CHECK(cell.has_value());
    FUZZ_CHECK(cell->ch >= 0x20 || DrawnControl(cell->ch));
  }
  const SauceFields sauce = imported.sauce.value_or(SauceFields{});

  const Imported xb = ImportXBin(ToXBin(imported.picture, sauce));
  FUZZ_CHECK(xb.picture == imported.picture);
  FUZZ_CHECK(xb.sauce == sauce);
  const Imported again = ImportAnsi(ToAnsi(imported.picture, sauce));
  FUZZ_CHECK(again.picture == imported.picture);
  FUZZ_CHECK(again.sauce == sauce);

  const Picture kept = KeepUnwritten(imported.picture, std::nullopt);
  const std::string source = ImportedArt(imported, "");
  FUZZ_CHECK(ParseArt(source) == kept);
  FUZZ_CHECK(ReadSauceLines(source) == sauce);
  FUZZ_CHECK(Crunch(kept).size() <= 0xFFFF);
  return 0;
}
