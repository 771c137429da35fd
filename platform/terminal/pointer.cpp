// Pointer emulation: terminal cells to the PC driver's pixel pointer and buttons.
#include "platform/terminal/pointer.h"

namespace dravapp {

void PointerTracker::Apply(const MouseReport& report, PcInput& input) {
  if (last_) {
    const int dx = report.column - last_->column;
    const int dy = report.row - last_->row;
    if (dx != 0 || dy != 0) input.MovePointer(dx * kCell_px, dy * kCell_px);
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
      if (!down) {
        input.SetButton(MouseButton::Left, false);
        input.SetButton(MouseButton::Right, false);
      }
      break;
    case Button::Middle: break;
  }
}

}  // namespace dravapp
