// Writing pictures as .BIN, XBin and .ANS.
#include "tools/scene_export.h"

#include <array>

#include "platform/pc/palette.h"

namespace dravapp::crunch_tool {

namespace {

constexpr int kFontHeight = 16;

std::string Sgr(std::uint8_t attr) {
  std::string sgr = "\x1b[0";
  if (ForegroundOf(attr) & 0x08) sgr += ";1";
  if (BlinksIn(attr)) sgr += ";5";
  sgr += ";3" + std::to_string(AnsiColourOf(ForegroundOf(attr)));
  sgr += ";4" + std::to_string(AnsiColourOf(BackgroundOf(attr))) + "m";
  return sgr;
}

}  // namespace

std::string ToBin(const Picture& picture) {
  constexpr Cell kBlank{};
  std::string bin;
  for (const auto& cell : picture.cells) {
    const Cell shown = cell.value_or(kBlank);
    bin += static_cast<char>(shown.ch);
    bin += static_cast<char>(shown.attr);
  }
  return bin;
}

std::string ToBinaryText(const Picture& picture, const SauceFields& sauce) {
  const std::string bin = ToBin(picture);
  return bin + SauceTail(sauce, SauceKind::kBinaryText, static_cast<std::uint32_t>(bin.size()), kRows);
}

std::string ToXBin(const Picture& picture, const SauceFields& sauce) {
  std::string xb = "XBIN\x1a";
  xb += static_cast<char>(kColumns);
  xb += '\0';
  xb += static_cast<char>(kRows);
  xb += '\0';
  xb += static_cast<char>(kFontHeight);
  xb += '\0';  // no palette, no font, no compression, blink mode, 256 characters
  xb += ToBin(picture);
  return xb + SauceTail(sauce, SauceKind::kXBin, static_cast<std::uint32_t>(xb.size()), kRows);
}

std::string ToAnsi(const Picture& picture, const SauceFields& sauce) {
  // The screen cleared first, so that a terminal or a BBS that shows the file over other text
  // shows the picture alone; the cursor put home, where ANSI.SYS leaves it and a terminal may
  // not.
  std::string ans = "\x1b[0m\x1b[2J\x1b[H";
  std::uint8_t attr = Cell{}.attr;
  int rows_written = 0;
  // The rows one after another, as the editors write them: CR LF after a row that ends early.
  // After a full row the cursor has wrapped to the next one already (DOS and ansilove) or will
  // with the next glyph (a terminal), so that row simply goes on; one placement moves past a row
  // left blank after a full one, where the two would part.
  bool wrapped = false;
  std::string line_ends;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const auto& cell = picture.cells[static_cast<std::size_t>(row * kColumns + column)];
      if (!cell) break;
      if (cell->ch < 0x20 && !DrawnControl(cell->ch)) {
        throw ArtError("row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": the control glyph " +
                       HexByte(cell->ch) + ", which .ANS viewers take as a control; export .xb or .bin");
      }
      if (column == 0) {
        ans += wrapped && !line_ends.empty() ? "\x1b[" + std::to_string(row + 1) + "H" : line_ends;
        line_ends.clear();
      }
      rows_written = row + 1;
      if (cell->attr != attr) ans += Sgr(cell->attr);
      attr = cell->attr;
      ans += static_cast<char>(cell->ch);
    }
    if (rows_written == row + 1) wrapped = picture.cells[static_cast<std::size_t>(row * kColumns + kColumns - 1)].has_value();
    if (rows_written != row + 1 || !wrapped) line_ends += "\r\n";
  }
  // The cursor left below the picture, where what comes after it (a shell's prompt) goes.
  ans += "\x1b[0m";
  if (rows_written == kRows || (rows_written > 0 && !wrapped)) {
    ans += "\r\n";
  } else if (rows_written > 0) {
    ans += "\x1b[" + std::to_string(rows_written + 1) + ";1H";
  }
  return ans + SauceTail(sauce, SauceKind::kAnsi, static_cast<std::uint32_t>(ans.size()), rows_written);
}

std::vector<std::string> AnsiWarnings(const Picture& picture) {
  int count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < picture.cells.size(); ++i) {
    const auto& cell = picture.cells[i];
    if (cell && cell->ch < 0x20 && count++ == 0) first = i;
  }
  if (count == 0) return {};
  return {std::to_string(count) + " control glyph" + (count == 1 ? "" : "s") + " (the first at row " +
          std::to_string(first / kColumns + 1) + ", column " + std::to_string(first % kColumns + 1) +
          ") written as they are, as the editors save them: viewers draw them, but a terminal that is sent the "
          "file (cat) may act on them"};
}

}  // namespace dravapp::crunch_tool
