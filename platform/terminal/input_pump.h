// The terminal's input brought to the PC while the program waits: bytes read and parsed, a
// lone Escape told from a sequence by its wait, a click's press held long enough to be seen,
// and the PC stood still while the terminal cannot show it. Time and bytes come through
// InputLink, so the pump runs on a fake clock in tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/input.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/pointer.h"

namespace dravapp {

// What the pump needs from the terminal: its clock, its bytes, its signals and its bell.
class InputLink {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Woke { Readable, Signalled, TimedOut, Gone };

  virtual ~InputLink() = default;
  virtual Clock::time_point Now() = 0;
  // Block until bytes can be read, a signal arrives, or `wake` (none: no limit).
  // `bytes`: false when the terminal's input is to be left unread.
  virtual Woke Wait(std::optional<Clock::time_point> wake, bool bytes) = 0;
  // The bytes that are there, up to `size`; 0 when a signal cut the read short, none when the
  // terminal has gone (end of file or an error).
  virtual std::optional<std::size_t> Read(char* buffer, std::size_t size) = 0;
  // Act on the signals that arrived; true when one was a Ctrl-Break handed to `input`.
  virtual bool TakeSignals(PcInput& input) = 0;
  virtual void Bell() = 0;
  // True while the PC must stand still: the window is too small to show its page.
  virtual bool HoldsPc() = 0;
  // The terminal has gone: end the program as a hang-up does (the real link does not return).
  virtual void HangUp() = 0;
  // The terminal answered one of the program's questions, whichever it was.
  virtual void Answered(const TerminalAnswer& /*answer*/) {}
  // The terminal owes an answer to a question: a sequence cut across reads may be its tail.
  virtual bool AnswerOwed() { return false; }
};

class InputPump {
 public:
  using Clock = InputLink::Clock;
  // A release that comes sooner than this after its press waits out the rest: the program
  // looks at the mouse between its waits and must find the button down.
  static constexpr std::chrono::milliseconds kShortestClick{30};

  // `mouse`: whether mouse reports reach the PC.
  InputPump(InputLink& link, bool mouse) : link_(link), mouse_(mouse) {}

  // Bytes read from the terminal before the pump ran, as if they had just come.
  void Feed(std::string_view bytes);
  // From now on the terminal's input is left unread, for whatever runs after the program;
  // what was read already still reaches the PC.
  void LeaveInputUnread() { reading_ = false; }

  // The PC's clock: the link's, stopped while the PC stands still.
  Clock::time_point PcNow() { return link_.Now() - stood_still_; }

  // The PC's waits. While the link holds the PC they do not return: its clock stops, keys
  // typed meanwhile are dropped with the bell, and only a Ctrl-Break ends the wait, at once.
  void WaitUntil(Clock::time_point pc_until, PcInput& input);
  void WaitForInput(PcInput& input);
  // Until input has been handed on, or the PC's clock reaches `pc_until`.
  void WaitForInputUntil(Clock::time_point pc_until, PcInput& input);
  void Poll(PcInput& input);
  // Input handed on as it comes while `condition` holds (checked after each wait), the PC's
  // clock running on, up to the link's clock reaching `until` where given; ends at once on a
  // Ctrl-Break.
  void WaitWhile(const std::function<bool()>& condition, PcInput& input,
                 std::optional<Clock::time_point> until = std::nullopt);
  // The terminal's answers taken as they come while `condition` holds, up to the first key or
  // mouse report, which is left for the next wait.
  void WaitForAnswers(const std::function<bool()>& condition, PcInput& input);

 private:
  bool WaitOnce(std::optional<Clock::time_point> until, PcInput& input);
  void StandStill(PcInput& input);
  bool Breaking(const PcInput& input) { return input.break_pending && link_.HoldsPc(); }
  bool Deliver(PcInput& input);
  void ReadInput();
  // Input for the PC: neither an answer of the terminal's nor a mouse or focus report with the
  // mouse off.
  bool IsInput(const TerminalEvent& event) const;
  bool InputQueued() const;

  InputLink& link_;
  bool mouse_;
  bool gone_ = false;
  bool reading_ = true;
  TerminalInput parser_;
  std::vector<TerminalEvent> events_;
  Clock::time_point escape_deadline_{};
  Clock::time_point click_ends_{};
  Clock::duration stood_still_{};
  // The PC has waited since it was last given input, so it has looked at all of it.
  void Looked() { wait_for_look_ = moved_ = false; }

  bool wait_for_look_ = false;  // input held back until the PC has looked at what it was given
  bool answers_only_ = false;   // only the terminal's answers are handed on
  bool moved_ = false;          // the pointer moved since the PC last looked
  PointerTracker pointer_;
};

}  // namespace dravapp
