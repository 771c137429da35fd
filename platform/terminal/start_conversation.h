// The start-up conversation with the terminal: the questions' one burst with the first frame,
// the answers as they come, the PC's palette pinned once the user's is known and checked,
// and what it settles: the colours to draw in, the width verdict, the user's palette and
// cursor style to give back, whether frames can be shown whole. The drawer consults it and
// sends what it says; the conversation itself writes nothing and reads no clock (a pure
// object), so a table of played terminals tests it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/ambiguous_width.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/start_questions.h"

namespace dravapp {

// Bytes the conversation sends, and how the link takes them.
struct Said {
  enum class How : std::uint8_t {
    Asked,   // questions: the link's status query follows them, and its answer theirs
    Told,    // counted on the link, answered for by the next query
    Pinned,  // the PC's 16 colours: entered in the set-up, which gives PaletteBack() on the way out
  };
  How how;
  std::string bytes;
};

class StartConversation {
 public:
  using Clock = std::chrono::steady_clock;
  // `answers`: the terminal speaks ECMA-48 and so may answer; `depth`: its colours by terminfo.
  StartConversation(bool answers, ColourDepth depth) : answers_(answers), depth_(depth), drawn_depth_(depth) {}

  // The burst, before the first frame, which waits for none of its answers.
  void Start(Clock::time_point now);
  // An answer, whichever: true when it answered one of the conversation's own questions (a
  // status answer is only counted: it is the link pacer's).
  bool Answered(const TerminalAnswer& answer);
  // The clock has reached `now`: past EndsAt() the conversation ends.
  void Tick(Clock::time_point now);
  // What to send, in order, since it was last taken.
  std::vector<Said> TakeSaid() { return std::exchange(said_, {}); }

  // Questions are out and their answers still come.
  bool Going() const { return started_ && !questions_.Ended(); }
  bool Ended() const { return questions_.Ended(); }
  // When the wait for answers ends, while the conversation goes on: the link pacer's wait for a
  // first answer where no status answer came, else its wait for any answer.
  std::optional<Clock::time_point> EndsAt() const;

  // The colours the page is in without the pinned palette (the last screen's): terminfo's
  // until the end, then 256 where the terminal answered for entry 255.
  ColourDepth Depth() const { return depth_; }
  // The colours to draw in now: the 16 ANSI ones from the burst on, while the pin may take,
  // and for good where it took; Depth() otherwise.
  ColourDepth DrawnDepth() const { return drawn_depth_; }
  // What the width probe's answer said.
  WidthVerdict Width() const { return width_; }
  // The terminal reported the cursor but never its status (st): the link is paced by cursor
  // reports.
  bool PacedByCursor() const { return Ended() && status_answers_ == 0 && width_ != WidthVerdict::Unknown; }
  bool Pinned() const { return pin_sent_ && questions_.Pinned(); }
  bool Synchronized() const { return questions_.Synchronized(); }
  std::optional<int> CursorShape() const { return questions_.CursorShape(); }
  std::string PaletteBack() const { return questions_.PaletteBack(); }

 private:
  void PaletteAnswered(int index, const std::string& colour);
  void End();

  bool answers_;
  ColourDepth depth_;
  ColourDepth drawn_depth_;
  StartQuestions questions_;
  std::vector<Said> said_;
  bool started_ = false;
  Clock::time_point started_at_{};
  int status_answers_ = 0;
  bool pin_sent_ = false;
  WidthVerdict width_ = WidthVerdict::Unknown;
};

}  // namespace dravapp
