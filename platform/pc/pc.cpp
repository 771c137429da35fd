// The machine itself and the input state hosts write into.
#include "platform/pc/pc.h"

#include <algorithm>

#include "platform/pc/mouse.h"

namespace dravapp {

namespace {
Pc the_pc;
}

Pc& ThePc() { return the_pc; }

void PowerOn(Host& host) {
  // Assigning a fresh Pc clears the page, input, counters and idle limit together, so the host and
  // display must be set after it.
  the_pc = Pc{};
  the_pc.host = &host;
  the_pc.display = host.Display();
  if (the_pc.display == DisplayKind::Monochrome) {
    the_pc.cursor.start_line = 12;
    the_pc.cursor.end_line = 13;
  }
}

void PcInput::PushKey(KeyStroke key) {
  // Counted before the limit test, so a key dropped by a full buffer still registers as activity.
  ++acts;
  if (type_ahead.size() < kTypeAheadLimit) type_ahead.push_back(key);
}

void PcInput::MovePointer(int dx_px, int dy_px) {
  pointer_x_px = std::clamp(pointer_x_px + dx_px, 0, kPointerMaxX_px);
  pointer_y_px = std::clamp(pointer_y_px + dy_px, 0, kPointerMaxY_px);
}

void PcInput::SetButton(MouseButton button, bool down) {
  const auto bit = static_cast<std::uint8_t>(1u << static_cast<int>(button));
  // Repeated reports of a button already held add no presses.
  if (down && (buttons_held & bit) == 0) {
    ++press_count[static_cast<int>(button)];
    ++acts;
  }
  buttons_held = down ? (buttons_held | bit) : (buttons_held & ~bit);
}

}  // namespace dravapp
