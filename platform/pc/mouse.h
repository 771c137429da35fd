// The mouse driver's functions as the program calls them (INT 33h, text cells of 8x8 pixels).
#pragma once

#include <cstdint>

#include "platform/pc/input.h"

namespace dravapp {

// Function 0: reset the driver; true when a mouse is present.
bool ResetMouse();

struct MouseStatus {
  int x_px;
  int y_px;
  std::uint8_t buttons;  // bit 0 left, bit 1 right
};
// Function 3: pointer position and buttons held.
MouseStatus ReadMouse();
// Function 4: place the pointer.
void PlacePointer(int x_px, int y_px);
// Function 5: presses of `button` since the last such query.
int CountPresses(MouseButton button);

}  // namespace dravapp
