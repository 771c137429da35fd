// The seam between the virtual PC and whatever brings it to life: a real terminal or a test.
#pragma once

#include <chrono>

#include "platform/pc/input.h"
#include "platform/pc/text_page.h"

namespace dravapp {

using Millis = std::chrono::milliseconds;

class Host {
 public:
  virtual ~Host() = default;

  virtual DisplayKind Display() const = 0;
  // Whether a mouse can report to the program (asked once, by the driver reset).
  virtual bool MousePresent() const = 0;

  // Time since the host started.
  virtual Millis Now() = 0;
  // Show the page and cursor; only what changed since the last call needs to reach the screen.
  virtual void Present(const TextPage& page, const CursorState& cursor) = 0;
  // Block until `deadline`, handing input to `input` as it arrives.
  virtual void WaitUntil(Millis deadline, PcInput& input) = 0;
  // Block until at least one input event has been handed to `input`.
  virtual void WaitForInput(PcInput& input) = 0;
  // The same, but only until `deadline`.
  virtual void WaitForInputUntil(Millis deadline, PcInput& input) = 0;
  // Hand over whatever input has arrived, without blocking.
  virtual void PollInput(PcInput& input) = 0;

  virtual void ToneOn(int tone_hz) = 0;
  virtual void ToneOff() = 0;

  // The program reads no more keys: what is typed from now on is left for whatever runs next,
  // as the PC's keyboard buffer kept it. A Ctrl-Break still reaches the program.
  virtual void LeaveKeysUnread(PcInput& input) { (void)input; }
};

}  // namespace dravapp
