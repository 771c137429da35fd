// The bytes a terminal sends, turned into the PC's keystrokes, Ctrl-Break and mouse reports.
// A pure object: fed bytes and timeouts, it emits events, so every sequence can be tested.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/input.h"

namespace dravapp {

struct BreakKey {
  friend bool operator==(const BreakKey&, const BreakKey&) = default;
};
// A key the PC cannot have: a character code page 437 lacks, or malformed UTF-8.
struct RefusedKey {
  friend bool operator==(const RefusedKey&, const RefusedKey&) = default;
};
// What the PC is handed for a RefusedKey: a key word nothing in the program acts on (the PC's
// Ctrl+PrtSc), so it is a key like any other: the menu ignores it without a sound, the key
// prompt ends on it, and a field refuses it with the bell.
inline constexpr KeyStroke kRefusedKeyStroke{0, 0x72};
// One xterm mouse report, at a terminal cell counted from 1.
struct MouseReport {
  enum class Action : std::uint8_t { Press, Release, Motion };
  enum class Button : std::uint8_t { Left, Middle, Right, None };  // None: motion, or an X10 release
  Action action;
  Button button;
  int column;
  int row;
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};
// The terminal's answer to a device status query (ESC [ 5 n): it has taken every byte sent
// before the query.
struct StatusReport {
  friend bool operator==(const StatusReport&, const StatusReport&) = default;
};
// The terminal's answer to a palette query (OSC 4): it has palette entry `index` and lets
// the program set it.
struct PaletteReport {
  int index;
  friend bool operator==(const PaletteReport&, const PaletteReport&) = default;
};
using TerminalEvent = std::variant<KeyStroke, BreakKey, RefusedKey, MouseReport, StatusReport, PaletteReport>;

class TerminalInput {
 public:
  // How long an Escape waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeWait{25};
  // How long the tail of an answer waits for its rest while the terminal owes one: a link that
  // cuts an answer across reads (ssh over Wi-Fi or mobile) may bring the rest this late.
  static constexpr std::chrono::milliseconds kAnswerWait{500};
  // Longer than any key or report. A stray sequence with no end in this many bytes is dropped
  // at once, and the rest of it, up to its final byte, as it comes.
  static constexpr std::size_t kMaxSequence_bytes = 32;
  // Longer than any answer to an OSC query; an ESC ] with no end in this many bytes is Alt+].
  static constexpr std::size_t kMaxOsc_bytes = 128;

  // Bytes as they arrive. Complete keys and reports go to `out`; an incomplete tail is kept.
  void Feed(std::string_view bytes, std::vector<TerminalEvent>& out);
  // kEscapeWait has passed with no more bytes: the kept tail is taken for what it is.
  void Timeout(std::vector<TerminalEvent>& out);
  // An incomplete sequence is kept, or a runaway one is being skipped: either waits for more
  // bytes or the timeout.
  bool Pending() const { return !pending_.empty() || skipping_; }
  // How long the kept tail waits for more bytes. A lone Escape, or a sequence no answer starts
  // with, waits kEscapeWait; while the terminal owes an answer (`answer_owed`), a tail already
  // past that (ESC [ and a parameter byte, ESC ], ESC P) waits kAnswerWait.
  std::chrono::milliseconds PendingWait(bool answer_owed) const;

 private:
  void Parse(bool final, std::vector<TerminalEvent>& out);
  std::string pending_;
  bool skipping_ = false;  // inside a runaway sequence, dropping bytes up to its final byte
};

}  // namespace dravapp
