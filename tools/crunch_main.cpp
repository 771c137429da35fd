// dravapp_crunch: turns picture sources into the program's crunched constants, or into .BIN and
// .ANS files for looking at them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "screens/crunched.h"
#include "tools/crunch.h"

namespace {

using namespace dravapp;
using namespace dravapp::crunch_tool;

constexpr const char* kUsage =
    "usage: dravapp_crunch cpp OUT.cpp ART...  C++ file defining one ScreenImage per source\n"
    "       dravapp_crunch bin OUT.bin ART     raw cells, 160 bytes a row\n"
    "       dravapp_crunch ans OUT.ans ART     ANSI escapes with a SAUCE record\n"
    "       dravapp_crunch sizes ART...        crunched size of each source\n";

Picture Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ArtError("cannot read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseArt(text.str());
}

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw ArtError("cannot write " + path);
}

// The stream must decode to exactly the picture and leave unwritten cells alone, whatever the
// page held before.
bool DecodesBack(const Picture& picture, const std::vector<std::uint8_t>& bytes) {
  for (const Cell fill : {Cell{0x00, 0x00}, Cell{0xFF, 0xFF}}) {
    TextPage page;
    page.cells.fill(fill);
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

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) throw std::invalid_argument("");
  const std::string& mode = args[0];
  std::string current;
  try {
    if (mode == "sizes") {
      for (std::size_t i = 1; i < args.size(); ++i) {
        current = args[i];
        std::cout << CrunchChecked(Load(current)).size() << "\t" << ConstantName(current) << "\n";
      }
      return 0;
    }
    if (args.size() < 3) throw std::invalid_argument("");
    const std::string& out = args[1];
    if (mode == "cpp") {
      std::vector<NamedImage> images;
      for (std::size_t i = 2; i < args.size(); ++i) {
        current = args[i];
        images.push_back({ConstantName(current), CrunchChecked(Load(current))});
      }
      current.clear();
      Save(out, ImagesSource(images));
      return 0;
    }
    if (args.size() != 3) throw std::invalid_argument("");
    current = args[2];
    const Picture picture = Load(current);
    if (mode == "bin") {
      Save(out, ToBin(picture));
    } else if (mode == "ans") {
      Save(out, ToAnsi(picture, ConstantName(current)));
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
