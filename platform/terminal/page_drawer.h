// What draws the PC's page on the terminal: handed the page and the cursor, it writes them to
// the terminal. The host owns everything else (input, set-up, signals), so a drawer can be
// swapped for another.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/text_page.h"
#include "platform/terminal/ambiguous_width.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/input_parser.h"

namespace dravapp {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

class PageDrawer {
 public:
  virtual ~PageDrawer() = default;

  // The colours the page is in, and the last screen after the program.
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

  // Pacing to a slow link: a drawing may be held back while the terminal has not taken the
  // last one, and goes, as the latest page, when it has.
  using Clock = std::chrono::steady_clock;
  // The terminal owes an answer to a question asked.
  virtual bool AnswerOwed() const { return false; }
  // The part of a wait for the screen (Behind) that is the link's distance, for which the PC's
  // clock does not stand still (LinkPacer.PacesByTheLinksRateAndDistance).
  virtual Clock::duration DistanceInWait() const { return {}; }
  // Sends a drawing held back, when the link has room for it now.
  virtual void Poll() = 0;
  // Sends a drawing held back, whatever the link (the program ends).
  virtual void Complete() = 0;
  // Asks the terminal to answer for everything sent so far; true while it has not, or a
  // drawing is held back: the screen may not show the page yet.
  virtual void AskForAnswer() = 0;
  // Asks the terminal to answer now, even for nothing new: Behind() holds until it has, and
  // keys typed while it showed the page come before the answer.
  virtual void AskNow() {}
  virtual bool Behind() = 0;
  // When to Poll() again although no input comes, if ever.
  virtual std::optional<Clock::time_point> NextPoll() const = 0;
  // The questions to the terminal at start-up, sent at once, before the first drawing, which
  // waits for none of their answers. The answers come as input, whenever they come.
  virtual void AskAtStart() = 0;
  // An answer of the terminal's to any of the drawer's questions (the start-up questions, the
  // link's queries), as the input pump hands it on.
  virtual void Answered(const TerminalAnswer& answer) = 0;
  // What the answer to the width probe said, once it came.
  virtual WidthVerdict Width() const = 0;
  // Where the terminal has no screen of its own to come back to, the page stays on it after
  // the program: the bytes that leave the cursor on the line under it. Nothing otherwise.
  virtual std::optional<std::string> StaysOnScreen() const = 0;
  // The terminal's input is read no more: no more status queries, whose answers would be left
  // in it for the shell; drawings are paced by the link's rate as the answers measured it.
  virtual void StopAsking() = 0;
};

}  // namespace dravapp
