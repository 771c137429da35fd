// A host with no terminal: a virtual clock, scripted input and a log of every frame shown.
// Whole runs of the program execute on it in tests, fuzzers and benchmarks.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/host.h"

namespace dravapp {

struct PointerMove {
  int dx_px;
  int dy_px;
};
struct ButtonChange {
  MouseButton button;
  bool down;
};
struct BreakPress {};
using InputEvent = std::variant<KeyStroke, PointerMove, ButtonChange, BreakPress>;

// An event with a time arrives when the virtual clock reaches it, whatever the program is doing
// and whatever stands before it in the script. One without arrives when the program next looks
// for input (a poll or a wait for input) once every event before it in the script has arrived.
struct ScriptEvent {
  std::optional<Millis> at;
  InputEvent event;
};

struct Frame {
  Millis at;
  TextPage page;
  CursorState cursor;
};

struct ToneRecord {
  Millis at;
  int tone_hz;  // 0: tone off
};

// Thrown out of the program when it waits for input the script no longer has, or idles
// longer than the idle limit with nothing left to deliver.
struct ScriptEnded {};

class VirtualHost final : public Host {
 public:
  // How long the program may wait with the script spent before the run is ended.
  static constexpr Millis kIdleLimit{60'000};

  explicit VirtualHost(DisplayKind display = DisplayKind::Colour, bool mouse = false)
      : display_(display), mouse_(mouse) {}

  // Script building. Untimed unless `at` is given.
  VirtualHost& Press(KeyStroke key, std::optional<Millis> at = std::nullopt);
  VirtualHost& Type(std::string_view cp437_text);  // one untimed keystroke per character
  VirtualHost& Add(InputEvent event, std::optional<Millis> at = std::nullopt);

  // With frames kept (the default) every change shown is logged; without, only the latest
  // presentation is, which makes long runs, fuzzing and benchmarks cheap.
  VirtualHost& KeepFrames(bool keep) {
    keep_frames_ = keep;
    return *this;
  }
  // A longer wait allowed with the script spent, for a program that ends its own waits.
  VirtualHost& AllowIdle(Millis limit) {
    idle_limit_ = limit;
    return *this;
  }
  const std::vector<Frame>& Frames() const { return frames_; }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  std::uint64_t PresentCount() const { return present_count_; }
  bool ScriptEmpty() const { return script_.empty(); }

  DisplayKind Display() const override { return display_; }
  bool MousePresent() const override { return mouse_; }
  Millis Now() override { return now_; }
  void Present(const TextPage& page, const CursorState& cursor) override;
  void WaitUntil(Millis deadline, PcInput& input) override;
  void WaitForInput(PcInput& input) override;
  void WaitForInputUntil(Millis deadline, PcInput& input) override;
  void PollInput(PcInput& input) override;
  void ToneOn(int tone_hz) override { tones_.push_back({now_, tone_hz}); }
  void ToneOff() override { tones_.push_back({now_, 0}); }

 private:
  std::deque<ScriptEvent>::iterator NextTimed();  // the earliest timed event, first among equals
  bool DeliverDue(PcInput& input);  // timed events up to now; true when any was delivered
  void Deliver(const InputEvent& event, PcInput& input);

  DisplayKind display_;
  bool mouse_;
  Millis now_{0};
  Millis last_delivery_{0};
  std::deque<ScriptEvent> script_;
  std::size_t timed_in_script_ = 0;  // so that a script of untimed events is never searched
  std::vector<Frame> frames_;
  std::vector<ToneRecord> tones_;
  std::uint64_t present_count_ = 0;
  bool keep_frames_ = true;
  Millis idle_limit_ = kIdleLimit;
};

}  // namespace dravapp
