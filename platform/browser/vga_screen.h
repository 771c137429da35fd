// The PC's text page as a VGA showed it in its 80x25 colour text mode: 720x400 dots in 9x16
// cells, stretched to 720x540 pixels for the monitor's 4:3, with attribute blink at the VGA's
// rate. The cursor is a box of its own over the picture (the page blinks it), so that its
// blinking never redraws the picture.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/text_page.h"

namespace dravapp {

inline constexpr int kCellWidth_dots = 9;
inline constexpr int kCellHeight_lines = 16;
inline constexpr int kScanLines = kRows * kCellHeight_lines;  // 400
inline constexpr int kScreenWidth_px = kColumns * kCellWidth_dots;  // 720
inline constexpr int kScreenHeight_px = 540;                        // 4:3 of 720

// The first pixel row that shows scan line `line` (0-400): lines take one or two rows each.
constexpr int PixelRowOf(int line) { return line * kScreenHeight_px / kScanLines; }

// The scan lines the VGA BIOS draws for a cursor set as start and end line of an 8-line
// cell (its cursor emulation); nothing for a hidden cursor or one whose start is past its end.
struct CursorLines {
  int top;
  int bottom;
};
std::optional<CursorLines> EmulatedCursor(const CursorState& cursor);

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width == 0 || height == 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where the cursor shows on the 720x540 picture and in what colour (the foreground of the
// cell under it, 0xRRGGBB), or nothing while it is hidden.
struct CursorBox {
  PixelRect rect;
  std::uint32_t rgb;
  friend bool operator==(const CursorBox&, const CursorBox&) = default;
};
std::optional<CursorBox> CursorBoxOf(const TextPage& page, const CursorState& cursor);

// The VGA's 400-line text mode refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz. Attribute
// blink toggles every 16 frames, the cursor every 8.
inline constexpr double kVgaFrame_ms = 800.0 * 449.0 / 25'175'000.0 * 1000.0;
inline constexpr double kCursorBlinkHalf_ms = 8 * kVgaFrame_ms;

class VgaScreen {
 public:
  using Millis = std::chrono::milliseconds;

  VgaScreen();

  // Brings the pixels up to date with the page and the blink phase at `now`; returns the
  // rectangle that changed (empty when nothing did).
  PixelRect Draw(const TextPage& page, Millis now);
  // When the picture next changes by itself (a blink), or nothing when nothing blinks.
  std::optional<Millis> NextBlinkChange(const TextPage& page, Millis now) const;

  // RGBA bytes, row after row, as a canvas's ImageData holds them.
  const std::uint8_t* Pixels() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
  std::uint32_t PixelAt(int x, int y) const;  // 0xRRGGBB

 private:
  // What one cell shows: its glyph and colours.
  struct Look {
    std::uint8_t ch = 0;
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  void DrawCell(int index, const Look& look);

  std::vector<std::uint32_t> pixels_;
  std::array<Look, kColumns * kRows> shown_{};
  bool drawn_ = false;
};

}  // namespace dravapp
