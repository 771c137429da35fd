// Attribute bytes to terminal colours: VGA colours matched in the xterm palette, or the ANSI
// colours, or what a monochrome terminal can do.
#include "platform/terminal/colours.h"

#include <array>

#include "platform/pc/palette.h"

namespace dravapp {

namespace {

// xterm's 256-colour palette past the 16 themeable entries: a 6x6x6 cube, then 24 greys.
constexpr Rgb XtermEntry(int index) {
  // The cube's steps are uneven, so they are looked up, not calculated. The index must be 16 to
  // 255; the greys run from 8 at 232 to 238 at 255.
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
}

// Tries all 240 fixed entries by squared RGB distance. Brown (170, 85, 0) lands on 130, which is
// (175, 95, 0), at distance 25 + 100 = 125. The strict comparison keeps the lower index on a tie.
constexpr int Nearest(Rgb want) {
  int best = 16;
  int best_distance = 1 << 30;
  for (int index = 16; index < 256; ++index) {
    const Rgb have = XtermEntry(index);
    const int dr = have.r - want.r, dg = have.g - want.g, db = have.b - want.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

constexpr std::array<int, 16> kPaletteEntries = [] {
  std::array<int, 16> entries{};
  for (std::size_t c = 0; c < 16; ++c) entries[c] = Nearest(kVgaPalette[c]);
  return entries;
}();

constexpr int kPairsFor16 = 16 * 8 + 1;  // every foreground on every background, and pair 0
// Pair 0 is reserved, which leaves 63 for 64 combinations. That is enough because cells with equal
// foreground and background are drawn as spaces and need no pair of their own.
constexpr int kPairsFor8 = 64;

}  // namespace

ColourDepth ChooseDepth(int colours, int pairs, bool no_color, bool rgb) {
  // Tested first so that no_color wins even over the RGB flag.
  if (no_color || colours < 8) return ColourDepth::Monochrome;
  if (rgb || colours > 256) return ColourDepth::Direct;
  // Colours alone are not enough: a terminal with 256 colours but only 64 pairs falls through to
  // Eight, and one with fewer than 64 pairs ends up Monochrome.
  if (colours >= 256 && pairs >= kPairsFor16) return ColourDepth::Palette256;
  if (colours >= 16 && pairs >= kPairsFor16) return ColourDepth::Sixteen;
  if (pairs >= kPairsFor8) return ColourDepth::Eight;
  return ColourDepth::Monochrome;
}

int PaletteEntryOf(std::uint8_t pc_colour) { return kPaletteEntries[pc_colour & 0x0F]; }
int VgaRgbOf(std::uint8_t pc_colour) { return static_cast<int>(VgaRgbWord(pc_colour)); }

TerminalLook LookOf(std::uint8_t attr, ColourDepth depth) {
  const std::uint8_t fg = ForegroundOf(attr);
  const std::uint8_t bg = BackgroundOf(attr);
  TerminalLook look;
  look.blink = BlinksIn(attr);
  switch (depth) {
    case ColourDepth::Palette256:
      look.foreground = PaletteEntryOf(fg);
      look.background = PaletteEntryOf(bg);
      // Compares PC colours, not terminal numbers. Backgrounds stop at 7, so a bright foreground
      // is never blank.
      look.blank = fg == bg;
      break;
    case ColourDepth::Direct:
      look.foreground = VgaRgbOf(fg);
      look.background = VgaRgbOf(bg);
      look.blank = fg == bg;
      break;
    case ColourDepth::Sixteen:
      // AnsiColourOf drops the brightness bit, so it is added back: light blue 9 becomes 4 + 8 =
      // 12.
      look.foreground = AnsiColourOf(fg) + (fg & 0x08);
      look.background = AnsiColourOf(bg);
      look.blank = fg == bg;
      break;
    case ColourDepth::Eight:
      look.foreground = AnsiColourOf(fg);
      look.background = AnsiColourOf(bg);
      look.bold = (fg & 0x08) != 0;
      look.blank = fg == bg;
      break;
    case ColourDepth::Monochrome:
      // A coloured background shows as reverse video, a bright foreground as bold and dark
      // grey as dim, so pictures keep their shapes.
      look.reverse = bg != Black;
      look.bold = fg > DarkGrey;
      look.dim = fg == DarkGrey;
      // Reverse still applies to a blank cell, so red on red shows as a solid block and black on
      // black as an empty one.
      look.blank = fg == bg;
      break;
  }
  return look;
}

std::string RgbParameters(int rgb) {
  return std::to_string((rgb >> 16) & 0xFF) + ";" + std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// `depth` must be the one `look` was made with, since it decides how the colour numbers are read.
// Yellow on blue gives ESC [0;93;44m with Sixteen and ESC [0;1;33;44m with Eight.
std::string SgrOf(const TerminalLook& look, ColourDepth depth) {
  std::string sgr = "\x1b[0";
  if (look.bold) sgr += ";1";
  if (look.dim) sgr += ";2";
  if (look.blink) sgr += ";5";
  if (look.reverse) sgr += ";7";
  switch (depth) {
    case ColourDepth::Palette256:
      sgr += ";38;5;" + std::to_string(look.foreground) + ";48;5;" + std::to_string(look.background);
      break;
    case ColourDepth::Direct:
      sgr += ";38;2;" + RgbParameters(look.foreground) + ";48;2;" + RgbParameters(look.background);
      break;
    case ColourDepth::Sixteen:
      sgr += ';';
      // Bright colours 8 to 15 have their own SGR range, 90 to 97, so 12 becomes 94.
      sgr += std::to_string(look.foreground < 8 ? 30 + look.foreground : 90 + look.foreground - 8);
      sgr += ';';
      sgr += std::to_string(40 + look.background);
      break;
    case ColourDepth::Eight:
      sgr += ';';
      sgr += std::to_string(30 + look.foreground);
      sgr += ';';
      sgr += std::to_string(40 + look.background);
      break;
    // The colours are still -1 here and must not be written; the attributes above are the whole
    // look.
    case ColourDepth::Monochrome: break;
  }
  return sgr + "m";
}

}  // namespace dravapp
