// The VGA's 8x16 text font: one byte a glyph line, the leftmost dot in the top bit, the glyphs
// in code page 437 order. Built from Debian console-data's default8x16 (GPL-2).
#pragma once

#include <array>
#include <cstdint>

namespace dravapp {

inline constexpr int kGlyphCount = 256;
inline constexpr int kGlyphLines = 16;

extern const std::array<std::uint8_t, kGlyphCount * kGlyphLines> kVgaFont;

}  // namespace dravapp
