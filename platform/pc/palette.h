// The PC's sixteen colours as the VGA shows them, and their place in ANSI's numbering.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/text_page.h"

namespace dravapp {

struct Rgb {
  int r, g, b;
};

// The VGA text palette, by PC colour.
inline constexpr auto kVgaPalette = std::to_array<Rgb>({
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
});
static_assert(kVgaPalette.size() == White + 1);

// The PC colour's VGA colour as 0xRRGGBB.
constexpr std::uint32_t VgaRgbWord(std::uint8_t pc_colour) {
  const Rgb& c = kVgaPalette[pc_colour & 0x0F];
  return static_cast<std::uint32_t>((c.r << 16) | (c.g << 8) | c.b);
}

// The ANSI colour number (0-7) of the PC colour's low three bits. The PC's bits are blue,
// green, red from the lowest, ANSI's red, green, blue: swapping the outer two goes either way,
// so the same function gives the PC colour of an ANSI number.
constexpr int AnsiColourOf(std::uint8_t pc_colour) {
  const int c = pc_colour & 0x07;
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}
constexpr std::uint8_t PcColourOfAnsi(int ansi_colour) {
  return static_cast<std::uint8_t>(AnsiColourOf(static_cast<std::uint8_t>(ansi_colour)));
}
static_assert(AnsiColourOf(Blue) == 4 && AnsiColourOf(Red) == 1 && AnsiColourOf(Brown) == 3 && AnsiColourOf(Cyan) == 6);

}  // namespace dravapp
