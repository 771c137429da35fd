// PC attributes on terminals of each colour depth.
#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

#include "platform/pc/text_page.h"

namespace dravapp {
namespace {

// The VGA colours' nearest xterm palette entries, worked out by hand from the 6x6x6 cube
// (0, 95, 135, 175, 215, 255) and the grey ramp (8 + 10n): never one of the themeable 0-15.
TEST(TerminalColours, VgaColoursPinnedInThePalette) {
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (std::uint8_t colour = 0; colour < 16; ++colour)
    EXPECT_EQ(PaletteEntryOf(colour), expected[colour]) << "PC colour " << int(colour);
}

TEST(TerminalColours, DepthFromWhatTheTerminalHas) {
  struct Case {
    int colours, pairs;
    bool no_color;
    ColourDepth expected;
  };
  const Case cases[] = {
      {256, 65536, false, ColourDepth::Palette256},
      {256, 65536, true, ColourDepth::Monochrome},
      {256, 64, false, ColourDepth::Eight},  // too few pairs for every combination
      {88, 7744, false, ColourDepth::Sixteen},
      {16, 256, false, ColourDepth::Sixteen},
      {8, 64, false, ColourDepth::Eight},
      {8, 64, true, ColourDepth::Monochrome},
      {8, 32, false, ColourDepth::Monochrome},
      {0, 0, false, ColourDepth::Monochrome},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseDepth(c.colours, c.pairs, c.no_color), c.expected) << c.colours << " colours, " << c.pairs << " pairs";
}

TEST(TerminalColours, LooksByDepth) {
  struct Case {
    std::uint8_t attr;
    ColourDepth depth;
    TerminalLook expected;
  };
  using D = ColourDepth;
  const Case cases[] = {
      // ANSI numbers run red, green, blue; the PC's blue, green, red.
      {MakeAttribute(LightGrey, Black), D::Sixteen, {7, 0}},
      {MakeAttribute(Yellow, Blue), D::Sixteen, {11, 4}},
      {MakeAttribute(Red, Cyan), D::Sixteen, {1, 6}},
      {MakeAttribute(LightRed, Brown), D::Eight, {1, 3, true}},
      {MakeAttribute(DarkGrey, Black), D::Eight, {0, 0, true}},
      {MakeAttribute(LightCyan, Cyan, true), D::Palette256, {87, 37, false, false, true}},
      {MakeAttribute(Cyan, Cyan), D::Palette256, {37, 37, false, false, false, false, true}},
      // Monochrome keeps the shapes: reverse for a coloured background, bold for bright, dim for dark grey.
      {MakeAttribute(LightGrey, Black), D::Monochrome, {}},
      {MakeAttribute(White, Blue), D::Monochrome, {-1, -1, true, false, false, true}},
      {MakeAttribute(Black, Cyan), D::Monochrome, {-1, -1, false, false, false, true}},
      {MakeAttribute(DarkGrey, Black), D::Monochrome, {-1, -1, false, true}},
      {MakeAttribute(Blue, Blue), D::Monochrome, {-1, -1, false, false, false, true, true}},
      {MakeAttribute(Black, Black), D::Monochrome, {-1, -1, false, false, false, false, true}},
      {MakeAttribute(Yellow, Black, true), D::Monochrome, {-1, -1, true, false, true}},
  };
  for (const Case& c : cases) {
    const TerminalLook look = LookOf(c.attr, c.depth);
    EXPECT_EQ(look, c.expected) << "attribute " << std::hex << int(c.attr) << " depth " << int(c.depth);
  }
}

}  // namespace
}  // namespace dravapp
