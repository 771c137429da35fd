// The input pump: one wait at a time on the link, the parser fed, its events handed on in order.
#include "platform/terminal/input_pump.h"

#include <iterator>
#include <string_view>
#include <variant>

namespace dravapp {

void InputPump::WaitUntil(Clock::time_point pc_until, PcInput& input) {
  Looked();
  do {
    StandStill(input);
    if (Breaking(input)) return;
    WaitOnce(pc_until + stood_still_, input);
  } while (!gone_ && (link_.HoldsPc() || PcNow() < pc_until));
}

void InputPump::WaitForInput(PcInput& input) {
  Looked();
  do {
    StandStill(input);
    if (Breaking(input)) return;
  } while (!WaitOnce(std::nullopt, input));
}

void InputPump::WaitForInputUntil(Clock::time_point pc_until, PcInput& input) {
  Looked();
  do {
    StandStill(input);
    if (Breaking(input)) return;
  } while (!WaitOnce(pc_until + stood_still_, input) && PcNow() < pc_until);
}

// A poll is how the program looks at the mouse: what it is given here is seen with what it was
// given before, so a press held back for a look stays held until the program waits.
void InputPump::Poll(PcInput& input) {
  StandStill(input);
  if (!Breaking(input)) WaitOnce(link_.Now(), input);
}

void InputPump::WaitWhile(const std::function<bool()>& condition, PcInput& input,
                          std::optional<Clock::time_point> until) {
  while (!gone_ && !input.break_pending && condition() && (!until || link_.Now() < *until)) WaitOnce(until, input);
}

void InputPump::WaitForAnswers(const std::function<bool()>& condition, PcInput& input) {
  answers_only_ = true;
  // An answer may end the program here (a refusal): the next wait hands on input again.
  struct AnswersOnlyEnds {
    bool& answers_only;
    ~AnswersOnlyEnds() { answers_only = false; }
  } ends{answers_only_};
  while (!gone_ && !input.break_pending && condition() && !InputQueued()) WaitOnce(std::nullopt, input);
}

bool InputPump::IsInput(const TerminalEvent& event) const {
  const bool mouse = std::holds_alternative<MouseReport>(event) || std::holds_alternative<FocusReport>(event);
  return !std::holds_alternative<TerminalAnswer>(event) && (mouse_ || !mouse);
}

bool InputPump::InputQueued() const {
  for (const TerminalEvent& event : events_)
    if (IsInput(event)) return true;
  return false;
}

void InputPump::StandStill(PcInput& input) {
  if (!link_.HoldsPc()) return;
  const Clock::time_point since = link_.Now();
  while (!gone_ && link_.HoldsPc() && !input.break_pending) {
    PcInput dropped;
    WaitOnce(std::nullopt, dropped);
    if (!dropped.type_ahead.empty()) link_.Bell();
    if (dropped.break_pending) input.RaiseBreak();
  }
  stood_still_ += link_.Now() - since;
}

void InputPump::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  parser_.Feed(bytes, events_);
  escape_deadline_ = link_.Now() + parser_.PendingWait(link_.AnswerOwed());
}

void InputPump::ReadInput() {
  char buffer[4096];
  const std::optional<std::size_t> n = link_.Read(buffer, sizeof buffer);
  if (!n) {
    gone_ = true;
    link_.HangUp();
  } else {
    Feed(std::string_view(buffer, *n));
  }
}

// Hands the parsed input to the PC, in order. A release that comes within kShortestClick of
// its press (both in one read, or a fast click over a slow link) waits out the rest of it,
// and the input behind it waits too, so the program's next look at the mouse finds the
// button down, as a PC's would for any click a hand can make. A press after the pointer moved
// (a motion report before it, or a press on another cell than the pointer's, which is a move
// first) waits, with the input behind it, until the program has looked at the move: the
// program takes a move and a press seen together as the move alone.
bool InputPump::Deliver(PcInput& input) {
  bool delivered = false;
  std::size_t handed = 0;
  for (; handed < events_.size() && !wait_for_look_; ++handed) {
    const TerminalEvent& event = events_[handed];
    if (answers_only_ && IsInput(event)) break;
    if (const auto* key = std::get_if<KeyStroke>(&event)) {
      input.PushKey(*key);
      delivered = true;
    } else if (std::holds_alternative<BreakKey>(event)) {
      input.RaiseBreak();
      delivered = true;
    } else if (std::holds_alternative<RefusedKey>(event)) {
      input.PushKey(kRefusedKeyStroke);
      delivered = true;
    } else if (const auto* answer = std::get_if<TerminalAnswer>(&event)) {
      try {
        link_.Answered(*answer);
      } catch (...) {  // the answer ended the program (a refusal): off the queue, so no later wait hands it on again
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(handed + 1));
        throw;
      }
    } else if (const auto* focus = std::get_if<FocusReport>(&event); focus && mouse_) {
      if (!focus->in && PointerTracker::LetGo(input)) delivered = true;
    } else if (const auto* report = std::get_if<MouseReport>(&event); report && mouse_) {
      if (report->action == MouseReport::Action::Release && link_.Now() < click_ends_) break;
      if (report->action == MouseReport::Action::Press && pointer_.Moves(*report)) {
        pointer_.Apply(MouseReport{MouseReport::Action::Motion, MouseReport::Button::None, report->column, report->row},
                       input);
        moved_ = true;
        delivered = true;
      }
      if (report->action == MouseReport::Action::Press && moved_) {
        wait_for_look_ = true;
        break;
      }
      moved_ = moved_ || pointer_.Moves(*report);
      pointer_.Apply(*report, input);
      if (report->action == MouseReport::Action::Press) click_ends_ = link_.Now() + kShortestClick;
      delivered = true;
    }
  }
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(handed));
  return delivered;
}

// The wait ends early for the end of an Escape's wait for the rest of its sequence, or the end
// of a shortest click.
bool InputPump::WaitOnce(std::optional<Clock::time_point> until, PcInput& input) {
  if (gone_) return true;
  bool delivered = link_.TakeSignals(input);
  if (!events_.empty()) delivered = Deliver(input) || delivered;  // what waited for a click to end
  std::optional<Clock::time_point> wake = delivered ? link_.Now() : until;
  if (parser_.Pending() && (!wake || escape_deadline_ < *wake)) wake = escape_deadline_;
  if (!events_.empty() && !wait_for_look_ && (!wake || click_ends_ < *wake)) wake = click_ends_;
  switch (link_.Wait(wake, reading_)) {
    case InputLink::Woke::Signalled: delivered = link_.TakeSignals(input) || delivered; break;
    case InputLink::Woke::Readable: ReadInput(); break;
    case InputLink::Woke::Gone:
      gone_ = true;
      link_.HangUp();
      break;
    case InputLink::Woke::TimedOut: break;
  }
  if (gone_) return true;
  if (parser_.Pending() && link_.Now() >= escape_deadline_) parser_.Timeout(events_);
  return Deliver(input) || delivered;
}

}  // namespace dravapp
