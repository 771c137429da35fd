// A window smaller than the PC's page at start: the terminal is asked to grow to 80x25
// (XTWINOPS), and to take its own size again at the end if it did.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/page_drawer.h"

namespace dravapp {

class TerminalSetup;

// Where the program was started, as far as resizing goes.
struct WindowPlace {
  std::string_view term;  // TERM as the user's environment gives it
  bool inside_tmux = false;    // TMUX set
  bool inside_screen = false;  // STY set
};

// The size to ask for when the window is smaller than 80x25: the short sides made long enough,
// the others kept as they are, so a window never shrinks. Nothing when the window is big
// enough, or inside tmux, GNU screen or the Linux console (they keep their size, and tmux or
// screen could hand the request on to the terminal around them).
std::optional<TerminalSize> SizeToAskFor(TerminalSize start, const WindowPlace& place);

// The XTWINOPS request for a text area of `size`.
std::string ResizeRequest(TerminalSize size);

// The clock and the window that the wait for the window to grow looks at.
class GrowWatch {
 public:
  virtual ~GrowWatch() = default;
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Waits `most` at the longest; a signal (SIGWINCH) may end it early.
  virtual void Wait(std::chrono::steady_clock::duration most) = 0;
  // The window's size, when the tty says.
  virtual std::optional<TerminalSize> Size() = 0;
};

// Looks at the window until it fits the page, for 500 ms at most on the watch's clock; the
// size it has then.
TerminalSize WaitToGrow(TerminalSize start, GrowWatch& watch);

// Test seam: GrowWindow waits on `watch` from now on (nullptr: the real clock and window).
void WatchGrowthWith(GrowWatch* watch);

// At start, with the terminal raw: asks for the size SizeToAskFor names and waits a short
// while for the window to grow. When it grew to that size, the undo held by `setup` asks for
// the start size again, if the window is still the size asked for then. The window's size
// after the wait, when it changed.
std::optional<TerminalSize> GrowWindow(TerminalSetup& setup, const WindowPlace& place);

// The place the environment describes.
WindowPlace PlaceFromEnvironment();

}  // namespace dravapp
