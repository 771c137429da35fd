// What a host hands to the PC as the user acts: keystrokes, pointer motion, buttons, Ctrl-Break.
#pragma once

#include <cstdint>
#include <deque>

namespace dravapp {

// A BIOS key word: the character, and the scan code (the character is 0 for an extended key).
struct KeyStroke {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// PC keyboard keys by scan code (IBM PC/AT scan code set 1, as the BIOS reports them).
namespace keys {
inline constexpr KeyStroke Escape{27, 0x01};
inline constexpr KeyStroke Enter{13, 0x1C};
inline constexpr KeyStroke Backspace{8, 0x0E};
inline constexpr KeyStroke Tab{9, 0x0F};
inline constexpr KeyStroke Up{0, 72};
inline constexpr KeyStroke Down{0, 80};
inline constexpr KeyStroke Left{0, 75};
inline constexpr KeyStroke Right{0, 77};
inline constexpr KeyStroke Home{0, 71};
inline constexpr KeyStroke End{0, 79};
inline constexpr KeyStroke PageUp{0, 73};
inline constexpr KeyStroke PageDown{0, 81};
inline constexpr KeyStroke Insert{0, 82};
inline constexpr KeyStroke Delete{0, 83};
inline constexpr KeyStroke F1{0, 59};   // F1-F10 are 59-68
inline constexpr KeyStroke F11{0, 133};
inline constexpr KeyStroke F12{0, 134};
inline constexpr KeyStroke AltD{0, 32};
inline constexpr KeyStroke CtrlY{25, 0x15};
// Chords with a key word of their own.
inline constexpr KeyStroke ShiftTab{0, 0x0F};
inline constexpr KeyStroke CtrlEnter{10, 0x1C};
inline constexpr KeyStroke AltEnter{0, 0x1C};
inline constexpr KeyStroke AltEscape{0, 0x01};
inline constexpr KeyStroke CtrlBackspace{0x7F, 0x0E};
inline constexpr KeyStroke AltBackspace{0, 0x0E};
inline constexpr KeyStroke Ctrl2{0, 0x03};  // Ctrl-@ on a terminal
inline constexpr KeyStroke Ctrl6{0x1E, 0x07};
inline constexpr KeyStroke CtrlMinus{0x1F, 0x0C};
inline constexpr KeyStroke CtrlLeftBracket{0x1B, 0x1A};
inline constexpr KeyStroke CtrlRightBracket{0x1D, 0x1B};
inline constexpr KeyStroke CtrlBackslash{0x1C, 0x2B};
constexpr KeyStroke Char(std::uint8_t ch) { return KeyStroke{ch, 0}; }
constexpr KeyStroke FunctionKey(int n) {  // n = 1..12
  return n <= 10 ? KeyStroke{0, static_cast<std::uint8_t>(58 + n)} : KeyStroke{0, static_cast<std::uint8_t>(122 + n)};
}
}  // namespace keys

enum class MouseButton { Left = 0, Right = 1 };

// The mouse driver counts a text cell as 8x8 pixels.
inline constexpr int kMouseCell_px = 8;

// The keyboard buffer, the mouse driver's state and the Ctrl-Break flag: everything input
// changes. Hosts write into it; the PC's services read it.
struct PcInput {
  // Type-ahead bound: far above the BIOS's 15 keys, so a paste is not lost, yet finite.
  static constexpr std::size_t kTypeAheadLimit = 4096;
  static constexpr int kPointerMaxX_px = 639;
  static constexpr int kPointerMaxY_px = 199;

  std::deque<KeyStroke> type_ahead;
  bool break_pending = false;
  std::uint64_t acts = 0;  // keys and button presses so far: what the idle timeout counts

  bool mouse_present = false;
  int pointer_x_px = 0;
  int pointer_y_px = 0;
  std::uint8_t buttons_held = 0;        // bit 0 left, bit 1 right
  std::uint16_t press_count[2] = {0, 0};  // presses since the last count query, per button

  void PushKey(KeyStroke key);
  void RaiseBreak() { break_pending = true; }
  // Relative pointer motion; the pointer stays on the 640x200 screen.
  void MovePointer(int dx_px, int dy_px);
  void SetButton(MouseButton button, bool down);
};

}  // namespace dravapp
