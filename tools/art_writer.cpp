// Writing picture sources.
#include "tools/art_writer.h"

#include <array>
#include <vector>

#include "platform/pc/cp437.h"

namespace dravapp::crunch_tool {

namespace {

constexpr std::string_view kSauceLinePrefix = "# sauce-";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The bytes of `line` after its first `count` code points.
std::string_view After(std::string_view line, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return line.substr(at);
}

// A previous source's rows: for each layer, the lines (indices into its lines) holding them.
using RowLines = std::array<std::vector<std::size_t>, kLayerCount>;

RowLines FindRows(const std::vector<std::string_view>& lines) {
  RowLines rows;
  int layer = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '|') {
      if (layer >= 0) rows[static_cast<std::size_t>(layer)].push_back(i);
      continue;
    }
    for (int l = 0; l < kLayerCount; ++l) {
      if (line.substr(0, line.find_last_not_of(" \t") + 1) == kLayerNames[static_cast<std::size_t>(l)]) layer = l;
    }
  }
  return rows;
}

int ValueIn(Layer layer, const Cell& cell) { return layer == kForeground ? cell.attr & 0x0F : cell.attr >> 4; }

// One colour layer's rows. A cell keeps the previous source's letter when it still reads as
// the cell's value; otherwise `.` repeats, except at a row's first written cell when there is
// no previous source, where a digit is easier to read.
std::array<std::string, kRows> ColourRows(const Picture& picture, Layer layer, const std::vector<std::string_view>& old) {
  std::array<std::string, kRows> rows;
  int running = 0;  // as the reader: `.` repeats the last written cell's value, from 0
  for (int row = 0; row < kRows; ++row) {
    bool first = true;
    for (int column = 0; column < kColumns; ++column) {
      const auto& cell = picture.cells[static_cast<std::size_t>(row * kColumns + column)];
      if (!cell) {
        rows[static_cast<std::size_t>(row)] += '-';
        continue;
      }
      const int value = ValueIn(layer, *cell);
      const char before = old.empty() ? '\0' : old[static_cast<std::size_t>(row)][static_cast<std::size_t>(column) + 1];
      const auto digit = kHexDigits.find(static_cast<char>(before >= 'a' && before <= 'f' ? before - 'a' + 'A' : before));
      if ((before == '.' && value == running) || (digit != std::string_view::npos && static_cast<int>(digit) == value)) {
        rows[static_cast<std::size_t>(row)] += before;
      } else if (value == running && !(old.empty() && first)) {
        rows[static_cast<std::size_t>(row)] += '.';
      } else {
        rows[static_cast<std::size_t>(row)] += kHexDigits[static_cast<std::size_t>(value)];
      }
      running = value;
      first = false;
    }
  }
  return rows;
}

std::array<std::string, kRows> GlyphRows(const Picture& picture) {
  std::array<std::string, kRows> rows;
  for (int row = 0; row < kRows; ++row) {
    std::string cp437;
    for (int column = 0; column < kColumns; ++column) {
      const auto& cell = picture.cells[static_cast<std::size_t>(row * kColumns + column)];
      cp437 += cell ? static_cast<char>(cell->ch) : ' ';
    }
    rows[static_cast<std::size_t>(row)] = Cp437ToUtf8(cp437);
  }
  return rows;
}

}  // namespace

std::string WriteArt(const Picture& picture, const SauceFields& sauce, std::string_view previous) {
  const std::vector<std::string_view> lines = SourceLines(previous);
  const RowLines old_rows = FindRows(lines);
  const bool from_previous = !previous.empty();
  std::array<std::vector<std::string_view>, kLayerCount> old;
  if (from_previous) {
    for (int l = 0; l < kLayerCount; ++l) {
      if (old_rows[static_cast<std::size_t>(l)].size() != kRows) throw ArtError("the source to replace is not a readable picture source");
      for (std::size_t i : old_rows[static_cast<std::size_t>(l)]) old[static_cast<std::size_t>(l)].push_back(lines[i]);
    }
  }
  const std::array<std::array<std::string, kRows>, kLayerCount> rows = {
      GlyphRows(picture), ColourRows(picture, kForeground, old[kForeground]),
      ColourRows(picture, kBackground, old[kBackground])};

  if (!from_previous) {
    std::string art = "# A picture brought in by dravapp_crunch import.\n" + SauceLines(sauce);
    for (int l = 0; l < kLayerCount; ++l) {
      art += "\n" + std::string(kLayerNames[static_cast<std::size_t>(l)]) + "\n";
      for (int row = 0; row < kRows; ++row) art += "|" + rows[static_cast<std::size_t>(l)][static_cast<std::size_t>(row)] + "| " + std::to_string(row + 1) + "\n";
    }
    return art;
  }

  // The previous source with its rows and its SAUCE lines replaced; new SAUCE lines go where
  // the old ones began, or after the comment lines that open the file.
  std::size_t sauce_at = 0;
  while (sauce_at < lines.size() && lines[sauce_at].starts_with('#') && !lines[sauce_at].starts_with(kSauceLinePrefix)) {
    ++sauce_at;
  }
  for (std::size_t i = sauce_at; i < lines.size(); ++i) {
    if (lines[i].starts_with(kSauceLinePrefix)) {
      sauce_at = i;
      break;
    }
  }
  std::string art;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    if (i == sauce_at) art += SauceLines(sauce);
    if (i == lines.size()) break;
    const std::string_view line = lines[i];
    if (line.starts_with(kSauceLinePrefix)) continue;
    std::string replaced(line);
    for (int l = 0; l < kLayerCount; ++l) {
      for (int row = 0; row < kRows; ++row) {
        if (old_rows[static_cast<std::size_t>(l)][static_cast<std::size_t>(row)] == i) replaced = "|" + rows[static_cast<std::size_t>(l)][static_cast<std::size_t>(row)] + "|" + std::string(After(line, kColumns + 2));
      }
    }
    art += replaced + "\n";
  }
  if (!previous.ends_with('\n')) art.pop_back();
  if (previous.find("\r\n") != std::string_view::npos) {  // a source kept with CR LF line ends stays so
    for (std::size_t at = art.find('\n'); at != std::string::npos; at = art.find('\n', at + 2)) art.insert(at, 1, '\r');
  }
  return art;
}

}  // namespace dravapp::crunch_tool
