// The page drawn by the renderer of our own over terminfo, paced to the link.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/terminal/colours.h"
#include "platform/terminal/page_drawer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_setup.h"
#include "platform/terminal/window_size.h"

namespace dravapp {

// What the drawer writes to and keeps time by: the terminal and the steady clock, or a test's
// string and clock.
struct DrawerLink {
  std::function<void(const std::string&)> write;
  std::function<std::chrono::steady_clock::time_point()> now;
};

// Reads the terminfo entry of `term`, takes the tty into raw mode and the alternate screen,
// recording in `setup` how to give them back; `place`: the multiplexer the window is in.
// nullptr, and why in `error`, when terminfo has no usable entry.
std::unique_ptr<PageDrawer> OpenTerminalDrawer(TerminalSetup& setup, const char* term, const WindowPlace& place,
                                               std::string& error);

// The drawer for a terminal of `caps` at `size`, drawing in `depth` until the terminal's
// answers tell more, over `link`. It enters in `setup` the step that gives its modes back
// (Release), and takes it out again when it goes; the modes it sets up later (the pinned
// palette) go into `setup` too.
class TerminalDrawing : public PageDrawer {
 public:
  // The renderer's modes given back: the pen, the scroll region, synchronized output, the
  // cursor and its style as the user had it.
  virtual std::string Release() = 0;
  // What a crash writes for them, as far as is known now.
  virtual std::string CrashRelease() const = 0;
};
std::unique_ptr<TerminalDrawing> MakeTerminalDrawer(TerminalSetup& setup, TerminalCaps caps, ColourDepth depth,
                                                   TerminalSize size, DrawerLink link);

}  // namespace dravapp
