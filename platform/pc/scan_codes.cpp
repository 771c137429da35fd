// Scan code tables of the US PC keyboard.
#include "platform/pc/scan_codes.h"

#include <iterator>
#include <string_view>

#include "platform/pc/tables.h"

namespace dravapp {

namespace {

// Each row lists the characters one key gives.
struct KeyRow {
  // A string_view excludes the literal's closing zero, so the table builder visits the key's own
  // characters and nothing else.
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
  // Indexed by ASCII code. Characters in no row, such as the control codes, keep 0, which stands
  // for no scan code.
  std::array<std::uint8_t, 128> scan{};
  constexpr ScanTable() {
    for (const KeyRow& row : kKeyRows)
      for (char c : row.chars) scan[static_cast<std::size_t>(c)] = row.scan;
  }
  // Checks 20h to 7Eh, space to tilde. Evaluated in the static_assert below, it stops the build if
  // a key row is lost, so a printable character never gets scan code 0.
  constexpr bool CoversPrintable() const {
    for (std::size_t c = 0x20; c < 0x7F; ++c)
      if (scan[c] == 0) return false;
    return true;
  }
};
constexpr ScanTable kScanOf{};
static_assert(kScanOf.CoversPrintable());

// One key's scan codes by modifier. ExtKey picks a single column, so a combination of modifiers
// has no code of its own.
struct ExtScans {
  Ext key;
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr auto kExtScans = OneRowPerValue<&ExtScans::key>(std::to_array<ExtScans>({
    {Ext::Up, 72, 72, 141, 152},       {Ext::Down, 80, 80, 145, 160},     {Ext::Left, 75, 75, 115, 155},
    {Ext::Right, 77, 77, 116, 157},    {Ext::Home, 71, 71, 119, 151},     {Ext::End, 79, 79, 117, 159},
    {Ext::PageUp, 73, 73, 132, 153},   {Ext::PageDown, 81, 81, 118, 161}, {Ext::Insert, 82, 82, 146, 162},
    {Ext::Delete, 83, 83, 147, 163},   {Ext::F1, 59, 84, 94, 104},        {Ext::F2, 60, 85, 95, 105},
    {Ext::F3, 61, 86, 96, 106},        {Ext::F4, 62, 87, 97, 107},        {Ext::F5, 63, 88, 98, 108},
    {Ext::F6, 64, 89, 99, 109},        {Ext::F7, 65, 90, 100, 110},       {Ext::F8, 66, 91, 101, 111},
    {Ext::F9, 67, 92, 102, 112},       {Ext::F10, 68, 93, 103, 113},      {Ext::F11, 133, 135, 137, 139},
    {Ext::F12, 134, 136, 138, 140},
}));

// The plain column holds the PC's own key words (input.h).
constexpr bool PlainColumnIsThePcs() {
  constexpr KeyStroke kBlock[] = {keys::Up,   keys::Down,   keys::Left,     keys::Right,  keys::Home,
                                  keys::End,  keys::PageUp, keys::PageDown, keys::Insert, keys::Delete};
  // Relies on kBlock listing its keys in the same order as Ext does from Up to Delete. Reordering
  // one without the other fails the build here.
  for (std::size_t i = 0; i < std::size(kBlock); ++i)
    if (kExtScans[static_cast<std::size_t>(Ext::Up) + i].plain != kBlock[i].scan) return false;
  for (int n = 1; n <= 12; ++n) {
    // F1 to F12 must stay consecutive in Ext: F1 is value 10, so n = 12 reads row 21.
    const auto row = static_cast<std::size_t>(Ext::F1) + static_cast<std::size_t>(n - 1);
    if (kExtScans[row].plain != keys::FunctionKey(n).scan) return false;
  }
  return true;
}
static_assert(PlainColumnIsThePcs());

}  // namespace

// The mask keeps the index inside the 128 entries whatever the sign of char. A byte above 7Fh
// therefore gets the code of its low seven bits: E1h reads the entry of 'a', 1Eh.
std::uint8_t ScanOf(char c) { return kScanOf.scan[static_cast<unsigned char>(c) & 0x7F]; }

std::optional<KeyStroke> AltKeyOf(char c) {
  // Where char is signed, bytes from 80h up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  const std::uint8_t scan = ScanOf(c);
  // Shifted characters share their key's scan code, so '!' gives 2 + 118 = 120 just as '1' does.
  // Letters keep their code: 'a' gives 1Eh.
  if (scan >= 0x02 && scan <= 0x0D) return KeyStroke{0, static_cast<std::uint8_t>(scan + 118)};
  return KeyStroke{0, scan};
}

KeyStroke ExtKey(Ext key, Mods mods) {
  // The key is used directly as the row number, so it must be a real key and not Count.
  // Ctrl+Shift+F1 takes the ctrl column, 94.
  const ExtScans& s = kExtScans[static_cast<std::size_t>(key)];
  return KeyStroke{0, mods.ctrl ? s.ctrl : mods.alt ? s.alt : mods.shift ? s.shift : s.plain};
}

}  // namespace dravapp
