// The start-up question about the terminal's palette: whether it lets its 16 ANSI colours be
// set (it answers an OSC 4 query for entry 15) and whether it has 256 colours whatever its
// terminfo entry says (it answers for entry 255). A status query after them ends the wait
// early, since a terminal answers in order. A pure object on a clock it is handed.
#pragma once

#include <chrono>
#include <string>

#include "platform/terminal/colours.h"

namespace dravapp {

class PaletteProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // A round trip over a slow link.
  static constexpr std::chrono::milliseconds kWait{300};

  // What the terminal showed it can do.
  struct Outcome {
    bool pins_sixteen = false;  // the 16 ANSI colours can be set to the PC's
    ColourDepth depth;          // the colours it shows, without the pinned palette
  };

  // The questions, sent at `now`.
  std::string Start(Clock::time_point now);
  // Until the status answer or the end of the wait.
  bool Probing(Clock::time_point now) const { return probing_ && now < ends_; }
  Clock::time_point EndsAt() const { return ends_; }
  void PaletteAnswered(int index);
  // A status answer came; true when it was the probe's own, which stays owed after a wait
  // that ended by the clock, so a late one is not taken for the answer to a frame.
  bool StatusAnswered();
  bool StatusOwed() const { return status_owed_; }
  // What was learned, for a terminal whose entry says `entry_depth`. Answers after this count
  // no more.
  Outcome End(ColourDepth entry_depth);

 private:
  bool probing_ = false;
  bool status_owed_ = false;
  Clock::time_point ends_{};
  bool sixteen_ = false;
  bool palette_256_ = false;
};

}  // namespace dravapp
