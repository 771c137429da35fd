// The PC keyboard's scan codes (IBM PC/AT scan code set 1, as the BIOS reports them): what each
// key gives alone and with Shift, Ctrl or Alt. Every host turns its own input into these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/pc/input.h"

namespace dravapp {

// The scan code of the US keyboard key that types the printable ASCII character `c`.
std::uint8_t ScanOf(char c);

// Alt with a character key: 0 and the key's scan code; the digit row has its own codes
// (Alt+1 is 120 ... Alt+= is 131). Alt+Space has none.
std::optional<KeyStroke> AltKeyOf(char c);

// The PC's extended keys.
enum class Ext : std::uint8_t {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Count
};

struct Mods {
  bool shift = false, alt = false, ctrl = false;
  Mods operator|(Mods o) const { return {shift || o.shift, alt || o.alt, ctrl || o.ctrl}; }
};
inline constexpr Mods kShift{true, false, false};
inline constexpr Mods kAlt{false, true, false};
inline constexpr Mods kCtrl{false, false, true};

// An extended key with its modifiers: Ctrl wins over Alt, Alt over Shift, as on the PC.
KeyStroke ExtKey(Ext key, Mods mods);

}  // namespace dravapp
