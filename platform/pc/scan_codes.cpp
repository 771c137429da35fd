// Scan code tables of the US PC keyboard.
#include "platform/pc/scan_codes.h"

#include <string_view>

namespace dravapp {

namespace {

// Each row lists the characters one key gives.
struct KeyRow {
  std::string_view chars;
  std::uint8_t scan;
};
constexpr KeyRow kKeyRows[] = {
    {"1!", 0x02}, {"2@", 0x03}, {"3#", 0x04}, {"4$", 0x05}, {"5%", 0x06}, {"6^", 0x07},
    {"7&", 0x08}, {"8*", 0x09}, {"9(", 0x0A}, {"0)", 0x0B}, {"-_", 0x0C}, {"=+", 0x0D},
    {"qQ", 0x10}, {"wW", 0x11}, {"eE", 0x12}, {"rR", 0x13}, {"tT", 0x14}, {"yY", 0x15},
    {"uU", 0x16}, {"iI", 0x17}, {"oO", 0x18}, {"pP", 0x19}, {"[{", 0x1A}, {"]}", 0x1B},
    {"aA", 0x1E}, {"sS", 0x1F}, {"dD", 0x20}, {"fF", 0x21}, {"gG", 0x22}, {"hH", 0x23},
    {"jJ", 0x24}, {"kK", 0x25}, {"lL", 0x26}, {";:", 0x27}, {"'\"", 0x28}, {"`~", 0x29},
    {"\\|", 0x2B}, {"zZ", 0x2C}, {"xX", 0x2D}, {"cC", 0x2E}, {"vV", 0x2F}, {"bB", 0x30},
    {"nN", 0x31}, {"mM", 0x32}, {",<", 0x33}, {".>", 0x34}, {"/?", 0x35}, {" ", 0x39},
};

struct ScanTable {
  std::array<std::uint8_t, 128> scan{};
  constexpr ScanTable() {
    for (const KeyRow& row : kKeyRows)
      for (char c : row.chars) scan[static_cast<std::size_t>(c)] = row.scan;
  }
  constexpr bool CoversPrintable() const {
    for (std::size_t c = 0x20; c < 0x7F; ++c)
      if (scan[c] == 0) return false;
    return true;
  }
};
constexpr ScanTable kScanOf{};
static_assert(kScanOf.CoversPrintable());

struct ExtScans {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ExtScans, static_cast<std::size_t>(Ext::Count)> kExtScans = {{
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107}, {63, 88, 98, 108},
    {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
}};

}  // namespace

std::uint8_t ScanOf(char c) { return kScanOf.scan[static_cast<unsigned char>(c) & 0x7F]; }

std::optional<KeyStroke> AltKeyOf(char c) {
  if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  const std::uint8_t scan = ScanOf(c);
  if (scan >= 0x02 && scan <= 0x0D) return KeyStroke{0, static_cast<std::uint8_t>(scan + 118)};
  return KeyStroke{0, scan};
}

KeyStroke ExtKey(Ext key, Mods mods) {
  const ExtScans& s = kExtScans[static_cast<std::size_t>(key)];
  return KeyStroke{0, mods.ctrl ? s.ctrl : mods.alt ? s.alt : mods.shift ? s.shift : s.plain};
}

}  // namespace dravapp
