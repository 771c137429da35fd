# Turns a PSF1 font of 256 glyphs 16 lines high (Debian console-data's default8x16, code page
# 437 in order) into the browser host's glyph table. Run as: cmake -DPSF=in.psf -DOUT=out.cpp -P
file(READ ${PSF} font HEX)
string(SUBSTRING "${font}" 0 8 header)
string(SUBSTRING "${header}" 4 2 mode)
math(EXPR glyphs_512 "0x${mode} & 1")  # mode bit 0: 512 glyphs
if(NOT header MATCHES "^3604..10$" OR glyphs_512)
  message(FATAL_ERROR "${PSF} is not a PSF1 font of 256 glyphs 16 lines high")
endif()
string(SUBSTRING "${font}" 8 8192 glyphs)  # 256 glyphs x 16 lines, two hex digits a line
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," glyphs "${glyphs}")
file(WRITE ${OUT} "// Generated from ${PSF} (console-data's default8x16, GPL-2).
#include \"platform/pc/vga_font.h\"

namespace dravapp {
const std::array<std::uint8_t, kGlyphCount * kGlyphLines> kVgaFont = {${glyphs}};
}  // namespace dravapp
")
