// The mouse driver, answered from the input state the host keeps up to date.
#include "platform/pc/mouse.h"

#include <algorithm>

#include "platform/pc/pc.h"

namespace dravapp {

bool ResetMouse() {
  PcInput& input = ThePc().input;
  input.mouse_present = ThePc().host->MousePresent();
  // The driver's reset centres the pointer and forgets the buttons.
  input.pointer_x_px = 320;
  input.pointer_y_px = 100;
  input.press_count[0] = input.press_count[1] = 0;
  return input.mouse_present;
}

MouseStatus ReadMouse() {
  Pc& pc = ThePc();
  pc.host->PollInput(pc.input);
  return MouseStatus{pc.input.pointer_x_px, pc.input.pointer_y_px, pc.input.buttons_held};
}

void PlacePointer(int x_px, int y_px) {
  PcInput& input = ThePc().input;
  input.pointer_x_px = std::clamp(x_px, 0, PcInput::kPointerMaxX_px);
  input.pointer_y_px = std::clamp(y_px, 0, PcInput::kPointerMaxY_px);
}

int CountPresses(MouseButton button) {
  Pc& pc = ThePc();
  pc.host->PollInput(pc.input);
  auto& count = pc.input.press_count[static_cast<int>(button)];
  const int presses = count;
  count = 0;
  return presses;
}

}  // namespace dravapp
