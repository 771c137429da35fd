// The palette question and what its answers decide.
#include "platform/terminal/palette_probe.h"

namespace dravapp {

// Gathers palette answers from Start until the status answer or End, which turns them into an
// outcome.
std::string PaletteProbe::Start(Clock::time_point now) {
  probing_ = true;
  status_owed_ = true;
  ends_ = now + kWait;
  return "\x1b]4;15;?\x1b\\\x1b]4;255;?\x1b\\\x1b[5n";
}

void PaletteProbe::PaletteAnswered(int index) {
  if (!probing_) return;
  if (index == 15) sixteen_ = true;
  if (index == 255) palette_256_ = true;
}

bool PaletteProbe::StatusAnswered() {
  if (!status_owed_) return false;
  // One answer is claimed per Start; later ones return false.
  status_owed_ = false;
  probing_ = false;
  return true;
}

PaletteProbe::Outcome PaletteProbe::End(ColourDepth entry_depth) {
  probing_ = false;
  Outcome outcome{sixteen_, entry_depth};
  // An answer for entry 255 can only raise the depth: Sixteen becomes Palette256, while Direct
  // stays.
  if (palette_256_ && (entry_depth == ColourDepth::Eight || entry_depth == ColourDepth::Sixteen))
    outcome.depth = ColourDepth::Palette256;
  return outcome;
}

}  // namespace dravapp
