// Code page 437: the PC's character set, as Unicode glyphs on screen and in file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

// The glyph the PC shows for `code`, control codes included (01h is U+263A, 7Fh is U+2302).
char32_t Cp437ToUnicode(std::uint8_t code);
// The code whose glyph is `glyph`, or nothing when code page 437 lacks it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t glyph);

// Code page 437 text to UTF-8, and back (nothing when the UTF-8 is malformed or holds a
// character code page 437 lacks).
std::string Cp437ToUtf8(std::string_view cp437);
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
// The character of UTF-8 text that starts at `i` (< size), moving `i` past it; nothing when
// it is malformed.
std::optional<char32_t> NextUtf8(std::string_view utf8, std::size_t& i);

}  // namespace dravapp
