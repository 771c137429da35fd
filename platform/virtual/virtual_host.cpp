// The virtual host: waits move the virtual clock, scripted input arrives on cue.
#include "platform/virtual/virtual_host.h"

#include <algorithm>

namespace dravapp {

// Runs a program against a script and a virtual clock: the waits move now_ forward, never back,
// and Deliver passes events to PcInput. Timed events go first, through DeliverDue; an untimed one
// is taken from the front of the script, one per call, and WaitUntil takes none. With the script
// empty, WaitForInput throws ScriptEnded at once, the two waits with a deadline only past the idle
// limit.
VirtualHost& VirtualHost::Press(KeyStroke key, std::optional<Millis> at) { return Add(key, at); }

VirtualHost& VirtualHost::Type(std::string_view cp437_text) {
  for (char c : cp437_text) Add(KeyStroke{static_cast<std::uint8_t>(c), 0});
  return *this;
}

VirtualHost& VirtualHost::Add(InputEvent event, std::optional<Millis> at) {
  script_.push_back(ScriptEvent{at, event});
  // NextTimed skips its search when this is zero, so it must match the timed events in script_.
  if (at) ++timed_in_script_;
  return *this;
}

void VirtualHost::Present(const TextPage& page, const CursorState& cursor) {
  ++present_count_;
  if (!keep_frames_ && !frames_.empty()) {
    frames_.back() = Frame{now_, page, cursor};
    return;
  }
  // A repeat adds no frame, though it has been counted; the logged frame keeps the time it was
  // first shown.
  if (!frames_.empty() && frames_.back().page == page && frames_.back().cursor == cursor) return;
  frames_.push_back(Frame{now_, page, cursor});
}

void VirtualHost::Deliver(const InputEvent& event, PcInput& input) {
  last_delivery_ = now_;
  std::visit(
      [&input](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, KeyStroke>) input.PushKey(e);
        if constexpr (std::is_same_v<E, PointerMove>) input.MovePointer(e.dx_px, e.dy_px);
        if constexpr (std::is_same_v<E, ButtonChange>) input.SetButton(e.button, e.down);
        if constexpr (std::is_same_v<E, BreakPress>) input.RaiseBreak();
      },
      event);
}

std::deque<ScriptEvent>::iterator VirtualHost::NextTimed() {
  auto next = script_.end();
  if (timed_in_script_ == 0) return next;
  for (auto it = script_.begin(); it != script_.end(); ++it) {
    // The strict comparison keeps the one earlier in the script when two times are equal.
    if (it->at && (next == script_.end() || *it->at < *next->at)) next = it;
  }
  return next;
}

bool VirtualHost::DeliverDue(PcInput& input) {
  bool delivered = false;
  // The search starts afresh each round, because erase invalidates the iterator.
  for (auto next = NextTimed(); next != script_.end() && *next->at <= now_; next = NextTimed()) {
    Deliver(next->event, input);
    script_.erase(next);
    --timed_in_script_;
    delivered = true;
  }
  return delivered;
}

void VirtualHost::WaitUntil(Millis deadline, PcInput& input) {
  for (auto next = NextTimed(); next != script_.end() && *next->at <= deadline; next = NextTimed()) {
    // From 100 with a deadline of 500, an event at 300 is delivered with the clock at 300, not
    // 500.
    if (*next->at > now_) now_ = *next->at;
    DeliverDue(input);
  }
  if (deadline > now_) now_ = deadline;
  if (script_.empty() && now_ - last_delivery_ > idle_limit_) throw ScriptEnded{};
}

void VirtualHost::PollInput(PcInput& input) {
  if (DeliverDue(input)) return;
  if (!script_.empty() && !script_.front().at) {
    Deliver(script_.front().event, input);
    script_.pop_front();
  }
}

void VirtualHost::WaitForInputUntil(Millis deadline, PcInput& input) {
  if (DeliverDue(input)) return;
  const auto next = NextTimed();
  if (!script_.empty() && !script_.front().at) {
    Deliver(script_.front().event, input);
    script_.pop_front();
    return;
  }
  if (next != script_.end() && *next->at <= deadline) {
    now_ = std::max(now_, *next->at);
    DeliverDue(input);
    return;
  }
  now_ = std::max(now_, deadline);
  if (script_.empty() && now_ - last_delivery_ > idle_limit_) throw ScriptEnded{};
}

void VirtualHost::WaitForInput(PcInput& input) {
  if (DeliverDue(input)) return;
  if (script_.empty()) throw ScriptEnded{};
  // A timed front proves that NextTimed finds an event, though the earliest may stand further
  // back.
  if (script_.front().at) {
    // Nothing arrives before the earliest timed event.
    now_ = std::max(now_, *NextTimed()->at);
    DeliverDue(input);
    return;
  }
  Deliver(script_.front().event, input);
  script_.pop_front();
}

}  // namespace dravapp
