// The field editor's key source: keyboard and mouse folded into one stream of 8-bit codes.
#pragma once

#include <cstdint>

#include "platform/pc/input.h"

namespace dravapp {

// An ordinary key is its character code; extended keys and mouse events have `extended` set.
struct KeyCode {
  std::uint8_t code = 0;
  bool extended = false;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

// The code of an extended key of the main block (Alt+letters, F1-F10, the cursor keys):
// 128 + its scan code.
constexpr std::uint8_t ExtendedCodeOf(KeyStroke key) { return static_cast<std::uint8_t>(128 + key.scan); }

// Mouse events, all extended.
inline constexpr std::uint8_t kPointerUp = 128;
inline constexpr std::uint8_t kPointerDown = 129;
inline constexpr std::uint8_t kPointerLeft = 130;
inline constexpr std::uint8_t kPointerRight = 131;
inline constexpr std::uint8_t kRightButton = 132;
inline constexpr std::uint8_t kLeftButton = 133;

// Reset the mouse driver once at start-up; ReadKeyCode uses the mouse only when one answered.
void ProbeMouse();

// Block until a key or a mouse event, and return its code. Extended keys the editor has no
// code for are dropped.
KeyCode ReadKeyCode();

}  // namespace dravapp
