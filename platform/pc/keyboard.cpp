// Keyboard reads on the virtual PC; every wait shows the page first, as video memory would.
#include "platform/pc/keyboard.h"

#include "platform/pc/pc.h"
#include "platform/pc/program_exit.h"

namespace dravapp {

namespace {

void Present() {
  Pc& pc = ThePc();
  pc.host->Present(pc.page, pc.cursor);
}

}  // namespace

void CheckBreak() {
  Pc& pc = ThePc();
  if (!pc.input.break_pending) return;
  pc.input.break_pending = false;
  pc.input.type_ahead.clear();
  pc.scan_pending = false;
  Present();
  throw ProgramExit{255, "^C"};
}

bool KeyAvailable() {
  Pc& pc = ThePc();
  Present();
  pc.host->PollInput(pc.input);
  CheckBreak();
  return pc.scan_pending || !pc.input.type_ahead.empty();
}

std::uint8_t ReadKey() {
  Pc& pc = ThePc();
  CheckBreak();
  if (pc.scan_pending) {
    pc.scan_pending = false;
    return pc.pending_scan;
  }
  Present();
  pc.host->PollInput(pc.input);
  while (pc.input.type_ahead.empty()) {
    CheckBreak();
    pc.host->WaitForInput(pc.input);
  }
  CheckBreak();
  const KeyStroke key = pc.input.type_ahead.front();
  pc.input.type_ahead.pop_front();
  if (key.ch == 0) {
    pc.scan_pending = true;
    pc.pending_scan = key.scan;
  }
  return key.ch;
}

void DiscardTypeAhead() { ThePc().input.type_ahead.clear(); }

void LeaveKeysUnread() {
  Pc& pc = ThePc();
  pc.keys_left_unread = true;
  pc.host->LeaveKeysUnread(pc.input);
}

void WaitForInput() {
  Pc& pc = ThePc();
  Present();
  pc.host->WaitForInput(pc.input);
}

}  // namespace dravapp
