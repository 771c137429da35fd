// What draws the PC's page on the terminal: handed the page and the cursor, it writes them to
// the terminal. The host owns everything else (input, set-up, signals), so a drawer can be
// swapped for another.
#pragma once

#include <span>
#include <string>

#include "platform/pc/text_page.h"
#include "platform/terminal/colours.h"

namespace dravapp {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

class PageDrawer {
 public:
  virtual ~PageDrawer() = default;

  // The colours the drawer shows the page in.
  virtual ColourDepth Depth() const = 0;
  // The window's size as the drawer knows it.
  virtual TerminalSize Size() const = 0;
  // The window has a new size.
  virtual void Resize(TerminalSize size) = 0;
  // What the terminal shows is unknown (after a resize or a resume): the next drawing sends
  // all of it.
  virtual void Forget() = 0;

  // Shows the page and the cursor, sending only what changed since the last drawing.
  virtual void Draw(const TextPage& page, const CursorState& cursor) = 0;
  // Plain lines at the top left of an otherwise blank window with no cursor, in place of the
  // page (a window too small for it).
  virtual void ShowMessage(std::span<const std::string> lines) = 0;
  virtual void Bell() = 0;
};

}  // namespace dravapp
