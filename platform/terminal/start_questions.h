// The questions the terminal is asked at start, all in one burst with the first frame, never
// one round trip after another, and what their answers tell: whether its 16 ANSI colours took
// the PC's (asked again after they were set), whether it has 256 colours, the user's own
// palette and cursor style to give back at the end, and whether it shows frames whole
// (synchronized output, DEC mode 2026). The answers come in the order asked; the status answer
// after the last question says no more will come. A pure object.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace dravapp {

class StartQuestions {
 public:
  // The entry asked for again once the 16 are set: the PC's brown is no terminal's own yellow.
  static constexpr int kCheckedEntry = 3;

  // The questions before the colours are set: the user's 16 and entry 255 (`palette`: the
  // terminal has ANSI colours).
  static std::string Before(bool palette);
  // The PC's 16 colours, one OSC 4 sequence each (some terminals take one entry a sequence,
  // others drop a sequence of several whole). Sent once the user's 16 have been told, never in
  // the same burst as the questions: Alacritty tells a colour as it is when it gets round to
  // answering, after whatever came with the question.
  static std::string Pin();
  // The checked entry asked again, after the pin.
  static std::string Check();
  // The questions after the palette's: the cursor's style, mode 2026.
  static std::string After();

  void PaletteAnswered(int index, const std::string& colour);
  void CursorShapeAnswered(int shape);
  void ModeAnswered(int mode, int state);
  // No more answers to these questions will come.
  void End() { ended_ = true; }
  bool Ended() const { return ended_; }

  // The checked entry has answered again, after the pin.
  bool Checked() const { return checked_; }
  // The 16 colours took the PC's: the checked entry answered as it was set.
  bool Pinned() const { return pinned_; }
  // The terminal has 256 colours (it answered for entry 255).
  bool Has256() const { return has_256_; }
  // It has synchronized output.
  bool Synchronized() const { return synchronized_; }
  // The DECSCUSR number of the user's cursor style, where the terminal told it.
  std::optional<int> CursorShape() const { return shape_; }
  // The user's palette back: each entry the terminal told set back with OSC 4, the others
  // reset to the terminal's defaults (OSC 104).
  std::string PaletteBack() const;

 private:
  bool ended_ = false;
  std::array<std::string, 16> user_;  // as the terminal spelled them; empty: not told
  bool checked_seen_ = false;         // the checked entry's first answer (the user's) came
  bool checked_ = false;
  bool pinned_ = false;
  bool has_256_ = false;
  bool synchronized_ = false;
  std::optional<int> shape_;
};

}  // namespace dravapp
