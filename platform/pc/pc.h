// The one virtual PC the program runs on: its text page, cursor, colour state and input.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/host.h"
#include "platform/pc/input.h"
#include "platform/pc/text_page.h"

namespace dravapp {

struct Pc {
  Host* host = nullptr;
  DisplayKind display = DisplayKind::Colour;
  TextPage page;
  CursorState cursor;
  std::uint8_t current_attribute = MakeAttribute(LightGrey, Black);
  PcInput input;
  bool scan_pending = false;  // ReadKey returned 0 for an extended key; its scan code comes next
  std::uint8_t pending_scan = 0;
  std::uint64_t console_writes = 0;  // writes and clears through the console, for tests
  bool keys_left_unread = false;     // no more keys are read; a Ctrl-Break acts at the next wait
  std::optional<Millis> idle_limit;  // the program closes after this long with no key or click
  Millis last_act_at{0};             // when the PC last saw a key or click arrive
  std::optional<Millis> closes_at;   // the host's time at which the program closes, keys or none
  std::uint64_t acts_seen = 0;
};

// The machine every service below works on.
Pc& ThePc();

// Start the machine on `host`: a blank page, light grey on black, the cursor at (1, 1) as an
// underline, empty buffers, and the mouse present when the host offers one.
void PowerOn(Host& host);

}  // namespace dravapp
