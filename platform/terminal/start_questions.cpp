// The start-up questions and what their answers decide.
#include "platform/terminal/start_questions.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/pc/palette.h"

namespace dravapp {

namespace {

constexpr int kSynchronizedMode = 2026;

// The low three bits go through the PC's colour order and bit 3, the bright half, is carried over
// unchanged: index 11 becomes PcColourOfAnsi(3) | 8.
std::uint32_t PcRgbOfAnsi(int index) {
  return VgaRgbWord(static_cast<std::uint8_t>(PcColourOfAnsi(index & 7) | (index & 8)));
}

std::string Query(int index) { return "\x1b]4;" + std::to_string(index) + ";?\x1b\\"; }

// One channel of an X colour value: 1 to 4 hex digits, scaled to 8 bits.
std::optional<unsigned> Channel(std::string_view hex) {
  // The limit of four digits also keeps value * 255 below well within 32 bits.
  if (hex.empty() || hex.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : hex) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  // The largest value this many digits can hold; adding half of it rounds to the nearest. One
  // digit "8" gives (8 * 255 + 7) / 15 = 136, and "ffff" gives 255.
  const unsigned top = (1u << (4 * hex.size())) - 1;
  return (value * 255 + top / 2) / top;
}

// An answer's rgb:R/G/B as 0xRRGGBB.
std::optional<std::uint32_t> RgbOf(std::string_view colour) {
  if (!colour.starts_with("rgb:")) return std::nullopt;
  colour.remove_prefix(4);
  std::uint32_t rgb = 0;
  for (int k = 0; k < 3; ++k) {
    // The last channel takes all that is left, so a fourth part leaves a slash in its text and
    // Channel refuses it.
    const std::size_t slash = k < 2 ? colour.find('/') : colour.size();
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<unsigned> channel = Channel(colour.substr(0, slash));
    if (!channel) return std::nullopt;
    rgb = rgb << 8 | *channel;
    colour.remove_prefix(k < 2 ? slash + 1 : slash);
  }
  return rgb;
}

// Each channel may differ by one, since a terminal may round when it stores a colour and spells it
// again.
bool SameColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

}  // namespace

std::string StartQuestions::Before(bool palette) {
  if (!palette) return {};
  std::string out;
  for (int index = 0; index < 16; ++index) out += Query(index);
  return out + Query(255);
}

std::string StartQuestions::Pin() {
  std::string out;
  for (int index = 0; index < 16; ++index) {
    const std::uint32_t rgb = PcRgbOfAnsi(index);
    char entry[48];
    std::snprintf(entry, sizeof entry, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", index, static_cast<unsigned>((rgb >> 16) & 0xFF),
                  static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>(rgb & 0xFF));
    out += entry;
  }
  return out;
}

std::string StartQuestions::Check() { return Query(kCheckedEntry); }

std::string StartQuestions::After() {
  std::string out = "\x1bP$q q\x1b\\";                                      // DECRQSS: the cursor's style
  out += "\x1b[?" + std::to_string(kSynchronizedMode) + "$p";  // DECRQM
  return out;
}

// Entry kCheckedEntry is told twice: the first answer is kept as the user's, the second is
// compared with the PC's colour. This holds only if the first question is answered before the pin
// is sent. A second answer that RgbOf cannot read still counts as checked, but not as pinned.
void StartQuestions::PaletteAnswered(int index, const std::string& colour) {
  if (ended_) return;
  if (index == 255) has_256_ = true;
  if (index < 0 || index >= 16) return;
  if (index == kCheckedEntry && checked_seen_) {
    const std::optional<std::uint32_t> rgb = RgbOf(colour);
    checked_ = true;
    pinned_ = rgb && SameColour(*rgb, PcRgbOfAnsi(index));
    return;
  }
  if (index == kCheckedEntry) checked_seen_ = true;
  user_[static_cast<std::size_t>(index)] = colour;
}

void StartQuestions::CursorShapeAnswered(int shape) {
  if (!ended_ && shape >= 0 && shape <= 6) shape_ = shape;
}

void StartQuestions::ModeAnswered(int mode, int state) {
  // States 1 and 2 are a mode that is set or reset and can be switched; any other answer leaves
  // frames unwrapped.
  if (!ended_ && mode == kSynchronizedMode) synchronized_ = state == 1 || state == 2;
}

std::string StartQuestions::PaletteBack() const {
  std::string out;
  std::string unknown;
  for (int index = 0; index < 16; ++index) {
    const std::string& colour = user_[static_cast<std::size_t>(index)];
    // The colour goes back in the terminal's own spelling, so nothing is lost to the scaling in
    // Channel.
    if (!colour.empty()) out += "\x1b]4;" + std::to_string(index) + ";" + colour + "\x1b\\";
    else unknown += (unknown.empty() ? "" : ";") + std::to_string(index);
  }
  // Without indices OSC 104 resets the whole palette, which fits when nothing was told. Otherwise
  // only the missing entries are listed, as in 104;3;7, so that those just set back stay.
  if (out.empty()) return "\x1b]104\x1b\\";
  if (!unknown.empty()) out += "\x1b]104;" + unknown + "\x1b\\";
  return out;
}

}  // namespace dravapp
