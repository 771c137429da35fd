// The three cursor shapes the program switches between, by display kind.
#pragma once

namespace dravapp {

enum class CursorShape { Hidden, Underline, HalfBlock };

void SetCursor(CursorShape shape);

}  // namespace dravapp
