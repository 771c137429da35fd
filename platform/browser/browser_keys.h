// The page's keyboard events turned into the PC's keystrokes: keys by KeyboardEvent.code and
// .key with their Shift, Ctrl and Alt variants, typed and composed text to code page 437.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc/input.h"

namespace dravapp {

// KeyboardEvent's modifier flags as the page passes them.
enum BrowserModifier : int { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

struct BrowserKey {
  enum class Kind : std::uint8_t {
    Pass,     // not the PC's: the browser keeps it (a dead key, a lone modifier, an unknown key)
    Stroke,   // the PC keystroke `stroke`
    Break,    // Ctrl-C or Ctrl-Break
    Refused,  // a character code page 437 lacks: the bell
  };
  Kind kind = Kind::Pass;
  KeyStroke stroke{};
  friend bool operator==(const BrowserKey&, const BrowserKey&) = default;
};

// One keydown: its `code` (the physical key), its `key` (UTF-8: the character typed, or a
// key's name) and BrowserModifier flags.
BrowserKey MapKeyDown(std::string_view code, std::string_view key, int modifiers);

// Text the page received outside keydowns (an input method's composition): one result per
// character, each a Stroke or Refused.
std::vector<BrowserKey> MapText(std::string_view utf8);

}  // namespace dravapp
