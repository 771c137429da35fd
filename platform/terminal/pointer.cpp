// Pointer emulation: terminal cells to the PC driver's pixel pointer and buttons.
#include "platform/terminal/pointer.h"

namespace dravapp {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// The Linux console's kmous is for gpm.
bool ReportsMouse(std::string_view term, bool has_kmous, bool inside_screen) {
  if (inside_screen || StartsWith(term, "linux")) return false;
  for (std::string_view family : {"xterm", "tmux", "screen", "rxvt"})
    if (StartsWith(term, family)) return true;
  return has_kmous;
}

bool PointerTracker::LetGo(PcInput& input) {
  const bool held = input.buttons_held != 0;
  input.SetButton(MouseButton::Left, false);
  input.SetButton(MouseButton::Right, false);
  return held;
}

void PointerTracker::Apply(const MouseReport& report, PcInput& input) {
  if (last_) {
    const int dx = report.column - last_->column;
    const int dy = report.row - last_->row;
    if (dx != 0 || dy != 0) input.MovePointer(dx * kMouseCell_px, dy * kMouseCell_px);
  }
  last_ = CellPosition{report.column, report.row};

  using Action = MouseReport::Action;
  using Button = MouseReport::Button;
  if (report.action == Action::Motion) return;
  const bool down = report.action == Action::Press;
  switch (report.button) {
    case Button::Left: input.SetButton(MouseButton::Left, down); break;
    case Button::Right: input.SetButton(MouseButton::Right, down); break;
    case Button::None:  // an X10 release names no button: every button is up
      if (!down) LetGo(input);
      break;
    case Button::Middle: break;
  }
}

}  // namespace dravapp
