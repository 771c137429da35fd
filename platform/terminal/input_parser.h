// The bytes a terminal sends, turned into the PC's keystrokes, Ctrl-Break and mouse reports.
// A pure object: fed bytes and timeouts, it emits events, so every sequence can be tested.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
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
// The window gained or lost the keyboard's focus (ESC [ I, ESC [ O), reported while focus
// reporting (DEC mode 1004) is on.
struct FocusReport {
  bool in;
  friend bool operator==(const FocusReport&, const FocusReport&) = default;
};
// The terminal's answer to a device status query (ESC [ 5 n): it has taken every byte sent
// before the query.
struct StatusReport {
  friend bool operator==(const StatusReport&, const StatusReport&) = default;
};
// The terminal's answer to a palette query (OSC 4): it has palette entry `index`, in the
// colour `colour` as it spells it (rgb:ffff/ffff/ffff), and lets the program set it. A colour
// with other characters than a colour's is left empty: it is never sent back.
// A colour as a terminal answers it, kept in place (an event is copied about freely).
class ColourText {
 public:
  static constexpr std::size_t kLongest = 40;
  ColourText() = default;
  // Longer than kLongest: kept empty.
  ColourText(std::string_view text) {  // NOLINT: implicit, as a string is
    if (text.size() > kLongest) return;
    std::copy(text.begin(), text.end(), text_.begin());
    size_ = static_cast<std::uint8_t>(text.size());
  }
  ColourText(const char* text) : ColourText(std::string_view(text)) {}  // NOLINT
  std::string_view View() const { return {text_.data(), size_}; }
  std::string String() const { return std::string(View()); }
  friend bool operator==(const ColourText& a, const ColourText& b) { return a.View() == b.View(); }

 private:
  std::array<char, kLongest> text_{};
  std::uint8_t size_ = 0;
};
struct PaletteReport {
  int index = 0;
  ColourText colour;
  friend bool operator==(const PaletteReport&, const PaletteReport&) = default;
};
// A cursor position report (ESC [ row ; column R) past row 1; on row 1 it is F3 with
// modifiers, which keys send.
struct CursorReport {
  int row;
  int column;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};
// The answer to a request for the cursor's style (DECRQSS): its DECSCUSR number, or -1 when
// the terminal did not take the request.
struct CursorShapeReport {
  int shape;
  friend bool operator==(const CursorShapeReport&, const CursorShapeReport&) = default;
};
// The answer to a DEC private mode's query (DECRQM): `state` 0 not known, 1 set, 2 reset,
// 3 set for good, 4 reset for good.
struct ModeReport {
  int mode;
  int state;
  friend bool operator==(const ModeReport&, const ModeReport&) = default;
};
// The answer to a device attributes query (ESC [ c) in CTerm's form, as SyncTERM gives it:
// ESC [ = 67;84;101;114;109 ("CTerm") ; major ; minor c.
struct CtermAttributes {
  int major = 0;
  int minor = 0;
  friend bool operator==(const CtermAttributes&, const CtermAttributes&) = default;
};
// The terminal's answers to the program's questions. A new answer is one alternative here and
// one place in the parser that emits it: the pump hands every answer on as it is, in one call
// (InputLink::Answered), and only the code that asked looks inside.
using TerminalAnswer = std::variant<StatusReport, PaletteReport, CursorReport, CursorShapeReport, ModeReport, CtermAttributes>;
// What the terminal sends: input for the PC, or an answer.
using TerminalEvent = std::variant<KeyStroke, BreakKey, RefusedKey, MouseReport, FocusReport, TerminalAnswer>;

// The answer of kind `A` that `event` is, or nullptr.
template <typename A>
const A* AnswerIf(const TerminalEvent& event) {
  const auto* answer = std::get_if<TerminalAnswer>(&event);
  return answer ? std::get_if<A>(answer) : nullptr;
}

// Which keyboard the bytes come from. A bulletin-board terminal (SyncTERM's ANSI-BBS keys) sends
// code page 437 bytes, Delete as DEL, End as ESC [ K, Insert as ESC [ @, PgUp and PgDn as
// ESC [ V and ESC [ U; the rest as a terminal does.
enum class KeyDialect { Terminal, BulletinBoard };

class TerminalInput {
 public:
  explicit TerminalInput(KeyDialect dialect = KeyDialect::Terminal) : dialect_(dialect) {}
  // How long an Escape waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeWait{25};
  // How long the tail of an answer waits for its rest while the terminal owes one: a link that
  // cuts an answer across reads (ssh over Wi-Fi or mobile) may bring the rest this late.
  static constexpr std::chrono::milliseconds kAnswerWait{500};
  // Longer than any key or report. A stray sequence with no end in this many bytes is dropped
  // at once, and the rest of it, up to its final byte, as it comes.
  static constexpr std::size_t kMaxSequence_bytes = 32;
  // Longer than any answer to an OSC query or a DCS request; an ESC ] (ESC P) with no end in
  // this many bytes is Alt+] (Alt+P).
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
  KeyDialect dialect_;
  std::string pending_;
  bool skipping_ = false;  // inside a runaway sequence, dropping bytes up to its final byte
};

}  // namespace dravapp
