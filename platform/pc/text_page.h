// The PC's 80x25 colour text page: cells of a code page 437 character and an attribute byte.
#pragma once

#include <array>
#include <cstdint>

namespace dravapp {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// The standard PC text palette.
enum Colour : std::uint8_t {
  Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6, LightGrey = 7,
  DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11, LightRed = 12, LightMagenta = 13,
  Yellow = 14, White = 15,
};

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
inline constexpr std::uint8_t kForegroundMask = 0x0F;
inline constexpr std::uint8_t kBackgroundMask = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;

constexpr std::uint8_t MakeAttribute(std::uint8_t foreground, std::uint8_t background, bool blink = false) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) | (blink ? kBlinkBit : 0));
}
constexpr std::uint8_t ForegroundOf(std::uint8_t attr) { return attr & kForegroundMask; }
constexpr std::uint8_t BackgroundOf(std::uint8_t attr) { return (attr & kBackgroundMask) >> 4; }
constexpr bool BlinksIn(std::uint8_t attr) { return (attr & kBlinkBit) != 0; }

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = MakeAttribute(LightGrey, Black);
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct TextPage {
  std::array<Cell, kColumns * kRows> cells{};

  // Column and row counted from 1, as everywhere in the program.
  Cell& At(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))]; }
  const Cell& At(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  friend bool operator==(const TextPage&, const TextPage&) = default;
};

// Cursor position (from 1) and shape as the CRT controller holds it: start and end scan line.
// The BIOS hides the cursor by setting bit 5 of the start line (20h).
struct CursorState {
  int column = 1;
  int row = 1;
  std::uint8_t start_line = 6;
  std::uint8_t end_line = 7;
  static constexpr std::uint8_t kCursorOff = 0x20;
  bool Visible() const { return (start_line & kCursorOff) == 0; }
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

enum class DisplayKind { Colour, Monochrome };

}  // namespace dravapp
