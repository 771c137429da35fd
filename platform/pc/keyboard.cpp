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

// Notes a key or click that arrived since the last look; past the idle limit without one, the
// program is left.
void CheckIdle() {
  Pc& pc = ThePc();
  if (pc.closes_at && pc.host->Now() >= *pc.closes_at) {
    pc.closes_at.reset();
    pc.idle_limit.reset();
    throw ProgramExit{ProgramExit::Kind::TimeUp, 0, {}};
  }
  if (!pc.idle_limit) return;
  const Millis now = pc.host->Now();
  if (pc.input.acts != pc.acts_seen) {
    pc.acts_seen = pc.input.acts;
    pc.last_act_at = now;
    return;
  }
  if (now - pc.last_act_at < *pc.idle_limit) return;
  pc.idle_limit.reset();
  throw ProgramExit{ProgramExit::Kind::Idle, 0, {}};
}

// Wait for input, but not past the idle limit.
void WaitForInputOrIdle() {
  Pc& pc = ThePc();
  CheckIdle();
  std::optional<Millis> until = pc.closes_at;
  if (pc.idle_limit && (!until || pc.last_act_at + *pc.idle_limit < *until)) until = pc.last_act_at + *pc.idle_limit;
  if (!until) {
    pc.host->WaitForInput(pc.input);
    return;
  }
  pc.host->WaitForInputUntil(*until, pc.input);
  CheckIdle();
}

}  // namespace

void CheckBreak() {
  Pc& pc = ThePc();
  if (!pc.input.break_pending) return;
  pc.input.break_pending = false;
  pc.input.type_ahead.clear();
  pc.scan_pending = false;
  Present();
  throw ProgramExit{ProgramExit::Kind::Break, 255, "^C"};
}

bool KeyAvailable() {
  Pc& pc = ThePc();
  Present();
  pc.host->PollInput(pc.input);
  CheckBreak();
  const bool waiting = pc.scan_pending || !pc.input.type_ahead.empty();
  if (!waiting) CheckIdle();
  return waiting;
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
    WaitForInputOrIdle();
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
  pc.idle_limit.reset();  // past the menu nothing waits for a key, so nothing may end the program
  pc.closes_at.reset();
  pc.host->LeaveKeysUnread(pc.input);
}

void WaitForInput() {
  Present();
  WaitForInputOrIdle();
}

void SetClosingTime(std::chrono::milliseconds from_now) { ThePc().closes_at = ThePc().host->Now() + from_now; }

void SetIdleLimit(std::chrono::milliseconds limit) {
  Pc& pc = ThePc();
  pc.idle_limit = limit;
  pc.last_act_at = pc.host->Now();
  pc.acts_seen = pc.input.acts;
}

}  // namespace dravapp
