// How the PC's attribute bytes look on a terminal, by what colours the terminal has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dravapp {

enum class ColourDepth {
  Monochrome,  // no colours, or NO_COLOR: bold, dim, reverse and blink only
  Eight,       // the 8 ANSI colours, bold for the bright foregrounds
  Sixteen,     // the 16 ANSI colours
  Palette256,  // the xterm palette entries nearest the VGA colours, which themes leave alone
  Direct,      // the exact VGA colours as 24-bit RGB
};

// colours, pairs and the RGB flag as terminfo gives them; NO_COLOR set and not empty means
// monochrome. Direct colour where the terminal takes RGB values: the RGB flag, or more colours
// than a palette has.
ColourDepth ChooseDepth(int colours, int pairs, bool no_color, bool rgb = false);

// The xterm 256-colour entry (16-255) nearest the VGA colour `pc_colour` (0-15).
int PaletteEntryOf(std::uint8_t pc_colour);
// The VGA colour as 0xRRGGBB.
int VgaRgbOf(std::uint8_t pc_colour);

struct TerminalLook {
  int foreground = -1;  // terminal colour number (0xRRGGBB in direct colour); -1 with no colours
  int background = -1;
  bool bold = false;
  bool dim = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // the glyph would not show (foreground as background): draw a space
  friend bool operator==(const TerminalLook&, const TerminalLook&) = default;
};

TerminalLook LookOf(std::uint8_t attr, ColourDepth depth);

// "R;G;B" of 0xRRGGBB, as SGR 38;2 and 48;2 take it.
std::string RgbParameters(int rgb);

// The SGR sequence that sets `look` from scratch (it starts with a reset).
std::string SgrOf(const TerminalLook& look, ColourDepth depth);
// The terminal's own colours and no attributes.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

}  // namespace dravapp
