// dravapp_crunch: turns picture sources into the program's crunched constants, into the scene's
// .BIN, .XB and .ANS files for its editors and viewers, and brings those files back as sources.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "screens/crunched.h"
#include "tools/art_writer.h"
#include "tools/crunch.h"
#include "tools/sauce.h"
#include "tools/scene_export.h"
#include "tools/scene_import.h"

namespace {

using namespace dravapp;
using namespace dravapp::crunch_tool;

// Printed with exit status 2 whenever Run throws std::invalid_argument; the mode words must match
// the strings Run compares.
constexpr const char* kUsage =
    "usage: dravapp_crunch cpp OUT.cpp ART...  C++ file defining one ScreenImage per source\n"
    "       dravapp_crunch bin OUT.bin ART     raw cells with a BinaryText SAUCE record\n"
    "       dravapp_crunch xb OUT.xb ART       XBin with a SAUCE record\n"
    "       dravapp_crunch ans OUT.ans ART     ANSI escapes with a SAUCE record\n"
    "       dravapp_crunch import ART IN       IN (.bin, .xb or .ans) as the source ART; an ART\n"
    "                                          already there keeps its unwritten cells and notes\n"
    "       dravapp_crunch sizes ART...        crunched size of each source\n";

// Nothing means the file could not be opened, which Import accepts for an ART not there yet. A
// read that breaks off throws instead, so a source that exists is not taken for a missing one and
// replaced without its notes.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ArtError("cannot read");
  return text.str();
}

struct Source {
  Picture picture;
  SauceFields sauce;
};

// The text is read twice: ParseArt takes the `# sauce-` lines for comments, so ReadSauceLines has
// to collect them.
Source Load(const std::string& path) {
  const auto text = ReadFile(path);
  if (!text) throw ArtError("cannot read");
  return {ParseArt(*text), ReadSauceLines(*text)};
}

// Written whole or not at all: into a file beside it, then put in its place, so a full disk or
// a broken-off run never leaves a source half written.
void Save(const std::string& path, const std::string& bytes) {
  const std::string part = path + ".part";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here brings out a full disk while it can still be reported; the destructor would
    // swallow the error. A failed open ends up here too.
    if (!out.flush()) {
      out.close();
      std::remove(part.c_str());
      throw ArtError("cannot write " + path);
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    throw ArtError("cannot write " + path);
  }
}

// The stream must decode to exactly the picture and leave unwritten cells alone, whatever the
// page held before.
bool DecodesBack(const Picture& picture, const std::vector<std::uint8_t>& bytes) {
  // One fill could hide a mistake: a stream that wrote 00h/00h into an unwritten cell would match
  // on the first page, but on the page of FFh it shows.
  for (const Cell fill : {Cell{0x00, 0x00}, Cell{0xFF, 0xFF}}) {
    TextPage page;
    page.cells.fill(fill);
    // The cast loses nothing, as Crunch throws when the stream outgrows 16 bits.
    DecodeCrunched(bytes.data(), static_cast<std::uint16_t>(bytes.size()), page);
    for (std::size_t i = 0; i < kPageCells; ++i) {
      if (page.cells[i] != picture.cells[i].value_or(fill)) return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> CrunchChecked(const Picture& picture) {
  auto bytes = Crunch(picture);
  if (!DecodesBack(picture, bytes)) throw ArtError("the crunched stream does not decode to the picture");
  return bytes;
}

// What `read` throws, with `path` in front.
template <typename Read>
auto Within(const std::string& path, Read read) {
  try {
    return read();
  } catch (const ArtError& error) {
    throw ArtError(path + ": " + error.what());
  }
}

// Errors get their path from Within, so Run leaves `current` empty in this mode.
void Import(const std::string& art, const std::string& in) {
  const Imported imported = Within(in, [&] {
    const auto file = ReadFile(in);
    if (!file) throw ArtError("cannot read");
    return ImportByName(in, *file);
  });
  for (const auto& warning : imported.warnings) std::cerr << "dravapp_crunch: " << in << ": " << warning << "\n";
  Within(art, [&] {
    // A missing ART counts as empty text, so there is no earlier picture or notes to keep.
    const std::string source = ImportedArt(imported, ReadFile(art).value_or(""));
    // The result is dropped: this only proves that the new source parses and crunches before Save
    // replaces the old one.
    CrunchChecked(ParseArt(source));
    Save(art, source);
  });
}

// Returns 0, or 1 after reporting an ArtError. Wrong arguments leave as std::invalid_argument,
// which the catch below does not take, and main answers with the usage.
int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) throw std::invalid_argument("");
  const std::string& mode = args[0];
  // The source being worked on, put in front of an error's message when not empty.
  std::string current;
  try {
    if (mode == "sizes") {
      for (std::size_t i = 1; i < args.size(); ++i) {
        current = args[i];
        std::cout << CrunchChecked(Load(current).picture).size() << "\t" << ConstantName(current) << "\n";
      }
      return 0;
    }
    if (args.size() < 3) throw std::invalid_argument("");
    const std::string& out = args[1];
    if (mode == "cpp") {
      std::vector<NamedImage> images;
      for (std::size_t i = 2; i < args.size(); ++i) {
        current = args[i];
        images.push_back({ConstantName(current), CrunchChecked(Load(current).picture)});
      }
      // From here an error concerns OUT, which Save's message names itself. Saving after the loop
      // means one bad source leaves OUT untouched.
      current.clear();
      Save(out, ImagesSource(images));
      return 0;
    }
    if (args.size() != 3) throw std::invalid_argument("");
    if (mode == "import") {
      Import(args[1], args[2]);
      return 0;
    }
    current = args[2];
    const Source source = Load(current);
    if (mode == "bin") {
      Save(out, ToBinaryText(source.picture, source.sauce));
    } else if (mode == "xb") {
      Save(out, ToXBin(source.picture, source.sauce));
    } else if (mode == "ans") {
      Save(out, ToAnsi(source.picture, source.sauce));
      // Warnings come after the file is saved and leave the exit status at 0.
      for (const auto& warning : AnsiWarnings(source.picture)) std::cerr << "dravapp_crunch: " << out << ": " << warning << "\n";
    } else {
      throw std::invalid_argument("");
    }
    return 0;
  } catch (const ArtError& error) {
    std::cerr << "dravapp_crunch: " << (current.empty() ? "" : current + ": ") << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument&) {
    std::cerr << kUsage;
    return 2;
  }
}
