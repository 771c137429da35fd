// Reading picture sources and writing them crunched.
#include "tools/crunch.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/pc/cp437.h"
#include "screens/crunched.h"

namespace dravapp::crunch_tool {

namespace {

constexpr char kUnwritten = '-';
// Repeats the value of the last written cell in the same layer, also across row ends.
constexpr char kSameAsBefore = '.';
constexpr char kBar = '|';

// The line number is kept so that ParseArt can still name the source line after the layers are
// read. With one byte per cell, the column is a direct index.
struct SourceRow {
  int line;
  std::string cells;  // kColumns bytes: code page 437 glyphs, or the colour layer's letters
};

// Column 0 leaves the column out of the message. Other columns count cells from 1, without the
// opening bar.
[[noreturn]] void Fail(int line, int column, const std::string& what) {
  std::string where = "line " + std::to_string(line);
  if (column > 0) where += ", column " + std::to_string(column);
  throw ArtError(where + ": " + what);
}

// The first `count` code points of `utf8`, or all of it when shorter.
std::string_view CodePoints(std::string_view utf8, std::size_t count) {
  // Continuation bytes (10xxxxxx) are passed over, and the loop stops on the lead byte after the
  // last wanted code point, so no character is cut. For a three-byte glyph followed by a bar,
  // count 1 gives end = 3.
  std::size_t end = 0;
  for (std::size_t seen = 0; end < utf8.size(); ++end) {
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return utf8.substr(0, end);
}

SourceRow ReadRow(std::string_view line, int line_number) {
  // Cutting to 82 code points before converting leaves the notes after the closing bar unchecked,
  // so they may hold characters that code page 437 lacks.
  const auto cells = Utf8ToCp437(CodePoints(line, kColumns + 2));
  if (!cells) Fail(line_number, 0, "a glyph outside code page 437, or broken UTF-8");
  // The size test must come first, since a short row has no byte at index 81. The caller has
  // already seen the opening bar.
  if (cells->size() < kColumns + 2 || (*cells)[kColumns + 1] != kBar) {
    Fail(line_number, 0, "a row is 80 cells between bars");
  }
  return {line_number, cells->substr(1, kColumns)};
}

// A layer name directs the rows that follow to that layer. The layers may come in any order, but
// each name only once.
std::array<std::vector<SourceRow>, kLayerCount> ReadLayers(std::string_view source) {
  std::array<std::vector<SourceRow>, kLayerCount> layers;
  std::array<bool, kLayerCount> seen{};
  int layer = -1;
  int line_number = 0;
  for (const std::string_view line : SourceLines(source)) {
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == kBar) {
      if (layer < 0) Fail(line_number, 0, "a row before any layer name");
      if (layers[static_cast<std::size_t>(layer)].size() == kRows) Fail(line_number, 0, "more than 25 rows in the layer");
      layers[static_cast<std::size_t>(layer)].push_back(ReadRow(line, line_number));
      continue;
    }
    // Trailing blanks are dropped. On a line of blanks only, npos + 1 wraps to 0 and the empty
    // name is refused below.
    const auto name = line.substr(0, line.find_last_not_of(" \t") + 1);
    const auto found = std::find(kLayerNames.begin(), kLayerNames.end(), name);
    if (found == kLayerNames.end()) Fail(line_number, 0, "expected a layer name or a row");
    layer = static_cast<int>(found - kLayerNames.begin());
    if (seen[static_cast<std::size_t>(layer)]) Fail(line_number, 0, "a second " + std::string(name) + " layer");
    seen[static_cast<std::size_t>(layer)] = true;
  }
  // This catches a layer that is short as well as one that is absent, which has 0 rows. ParseArt
  // relies on it when it indexes 25 rows in each layer.
  for (int l = 0; l < kLayerCount; ++l) {
    if (layers[static_cast<std::size_t>(l)].size() != kRows) {
      throw ArtError("the " + std::string(kLayerNames[static_cast<std::size_t>(l)]) + " layer has " + std::to_string(layers[static_cast<std::size_t>(l)].size()) +
                     " rows, not 25");
    }
  }
  return layers;
}

int HexValue(char letter) {
  if (letter >= '0' && letter <= '9') return letter - '0';
  if (letter >= 'A' && letter <= 'F') return letter - 'A' + 10;
  if (letter >= 'a' && letter <= 'f') return letter - 'a' + 10;
  return -1;
}

void Put(std::vector<std::uint8_t>& out, int byte) { out.push_back(static_cast<std::uint8_t>(byte)); }

// Codes that take the running attribute from `from` to `to`.
void ChangeAttribute(std::vector<std::uint8_t>& out, std::uint8_t from, std::uint8_t to) {
  // Only the parts that differ cost a byte. From 07h to 1Fh it writes 0Fh, then kFirstBackground +
  // 1. The blink code carries no value and so acts as a switch: writing it without a change would
  // turn blinking the wrong way.
  if (ForegroundOf(from) != ForegroundOf(to)) Put(out, ForegroundOf(to));
  if (BackgroundOf(from) != BackgroundOf(to)) Put(out, crunch::kFirstBackground + BackgroundOf(to));
  if (BlinksIn(from) != BlinksIn(to)) Put(out, crunch::kBlink);
}

// `count` (1-256) cells of `ch` in the running attribute, in the fewest bytes.
void PutRun(std::vector<std::uint8_t>& out, std::uint8_t ch, std::size_t count) {
  constexpr std::size_t kShortestSpaceRun = 3;   // 19h n costs two bytes
  constexpr std::size_t kShortestRepeatRun = 4;  // 1Ah n c costs three
  if (ch == ' ' && count >= kShortestSpaceRun) {
    Put(out, crunch::kSpaces);
    // Storing count - 1 lets one byte hold runs up to 256, which becomes 255.
    Put(out, static_cast<int>(count - 1));
  } else if (ch < crunch::kFirstCharacter || (ch != ' ' && count >= kShortestRepeatRun)) {
    // Characters below 20h are codes; they can only be written through a repeat.
    Put(out, crunch::kRepeat);
    Put(out, static_cast<int>(count - 1));
    Put(out, ch);
  } else {
    out.insert(out.end(), count, ch);
  }
}

}  // namespace

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> SourceLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// Of the codes below 20h this leaves out 00h, 07h to 0Ah, 0Dh, 1Ah and 1Bh.
bool DrawnControl(std::uint8_t byte) {
  return (byte >= 0x01 && byte <= 0x06) || byte == 0x0B || byte == 0x0C ||
         (byte >= 0x0E && byte <= 0x1F && byte != 0x1A && byte != 0x1B);
}

std::string HexByte(std::uint8_t byte) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", byte);
  return std::string(hex) + "h";
}

Picture ParseArt(std::string_view source) {
  const auto layers = ReadLayers(source);
  Picture picture;
  // Both colours are set outside the row loop, so '.' carries over from one row to the next, and
  // in the very first cell it means 0.
  int foreground = 0;
  int background = 0;
  for (int row = 0; row < kRows; ++row) {
    const auto& glyphs = layers[kGlyphs][static_cast<std::size_t>(row)];
    const auto& fg = layers[kForeground][static_cast<std::size_t>(row)];
    const auto& bg = layers[kBackground][static_cast<std::size_t>(row)];
    bool row_ended = false;
    for (int column = 0; column < kColumns; ++column) {
      const char f = fg.cells[static_cast<std::size_t>(column)];
      const char b = bg.cells[static_cast<std::size_t>(column)];
      if (f == kUnwritten || b == kUnwritten) {
        // The error names the line of the layer that does have a colour there.
        if (f != b) Fail(f == kUnwritten ? bg.line : fg.line, column + 1, "unwritten in one colour layer only");
        if (glyphs.cells[static_cast<std::size_t>(column)] != ' ') Fail(glyphs.line, column + 1, "a glyph in an unwritten cell");
        row_ended = true;
        continue;
      }
      // Crunch can skip cells only by moving to the start of a new row, so a gap inside a row has
      // no encoding.
      if (row_ended) Fail(fg.line, column + 1, "a written cell after an unwritten one: only a row's end can be skipped");
      // '.' keeps a value that has already passed the check, so a negative one can come only from
      // the letter just read.
      if (f != kSameAsBefore) foreground = HexValue(f);
      if (foreground < 0) Fail(fg.line, column + 1, "a foreground is a hex digit, '.' or '-'");
      if (b != kSameAsBefore) background = HexValue(b);
      if (background < 0) Fail(bg.line, column + 1, "a background is a hex digit, '.' or '-'");
      // The background digit fills the upper four bits, blink included: background 1 and
      // foreground E give 1Eh, background 9 sets the blink bit.
      picture.cells[static_cast<std::size_t>(row * kColumns + column)] =
          Cell{static_cast<std::uint8_t>(glyphs.cells[static_cast<std::size_t>(column)]), static_cast<std::uint8_t>(background << 4 | foreground)};
    }
  }
  return picture;
}

std::vector<std::uint8_t> Crunch(const Picture& picture) {
  // The longest run PutRun can count in one byte; 300 equal cells become runs of 256 and 44.
  constexpr std::size_t kLongestRun = 256;
  std::vector<std::uint8_t> out;
  // The running attribute starts at 0 and carries over new-row codes, so the decoder must do the
  // same.
  std::uint8_t attr = 0;
  std::size_t row_start = 0;  // the decoder's: moved only by new-row codes
  std::size_t position = 0;
  // The page is one sequence of cells, so a run may cross a row end. Unwritten cells at the end of
  // the page produce no codes.
  for (std::size_t i = 0; i < kPageCells;) {
    if (!picture.cells[i]) {
      ++i;
      continue;
    }
    if (position != i) {
      if (i % kColumns != 0) {
        throw ArtError("row " + std::to_string(i / kColumns + 1) + ", column " + std::to_string(i % kColumns + 1) +
                       ": a written cell after an unwritten one in the row");
      }
      // Text flowing into the next row does not move row_start. If row 1 is full, row 2 has ten
      // cells and row 3 starts at i = 160, row_start is still 0 and two codes are needed.
      for (; row_start < i; row_start += kColumns) Put(out, crunch::kNewRow);
      position = i;
    }
    const Cell cell = *picture.cells[i];
    std::size_t run = 1;
    while (i + run < kPageCells && run < kLongestRun && picture.cells[i + run] == cell) ++run;
    ChangeAttribute(out, attr, cell.attr);
    attr = cell.attr;
    PutRun(out, cell.ch, run);
    i += run;
    position = i;
  }
  if (out.size() > std::numeric_limits<std::uint16_t>::max()) {
    throw ArtError("the crunched picture takes " + std::to_string(out.size()) + " bytes, more than 16 bits can count");
  }
  return out;
}

// "screens/art/title_screen.art" gives "TitleScreen". The name ends at the first dot, and only '/'
// parts directories.
std::string ConstantName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  path = path.substr(0, path.find('.'));
  std::string name;
  bool word_start = true;
  for (char c : path) {
    if (c == '_' || c == '-') {
      word_start = true;
      continue;
    }
    name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    word_start = false;
  }
  return name;
}

// The arrays are written first because the ScreenImage constants refer to them. Names must be
// distinct and valid in an identifier; they are not checked here.
std::string ImagesSource(const std::vector<NamedImage>& images) {
  std::string cpp =
      "// Generated by dravapp_crunch from screens/art/ at build time: edit the sources there.\n"
      "#include \"screens/screen_image.h\"\n\n"
      "namespace dravapp {\n\n"
      "namespace {\n";
  for (const auto& image : images) {
    cpp += "constexpr std::uint8_t k" + image.name + "Bytes[] = {";
    for (std::size_t i = 0; i < image.bytes.size(); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x,", image.bytes[i]);
      cpp += (i % 16 == 0 ? "\n    " : " ") + std::string(hex);
    }
    if (image.bytes.empty()) cpp += "0";  // an array cannot be empty; the length stays 0
    cpp += "\n};\n";
  }
  cpp += "}  // namespace\n\n";
  for (const auto& image : images) {
    // The length comes from the bytes, so the filler 0 of an empty array is not counted.
    cpp += "const ScreenImage " + image.name + "{k" + image.name + "Bytes, " + std::to_string(image.bytes.size()) +
           "};\n";
  }
  cpp += "\n}  // namespace dravapp\n";
  return cpp;
}

}  // namespace dravapp::crunch_tool
