// The input pump on a fake clock: the lone-Escape wait, the shortest click, waits that end on
// time, and what happens when the terminal goes.
#include "platform/terminal/input_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "platform/pc/program_exit.h"
#include "support/case_name.h"

namespace dravapp {
namespace {

using Clock = InputLink::Clock;
using std::chrono::milliseconds;

// What the terminal does at given times: bytes arrive, it goes away, or its window becomes too
// small for the page or large enough again.
struct Arrival {
  enum What { Bytes, Gone, Small, Large };
  int at_ms;
  std::string bytes;
  What what = Bytes;
};

// A terminal on a fake clock: waits take no time but move the clock.
class FakeLink final : public InputLink {
  static constexpr Clock::time_point kEpoch = Clock::time_point{} + std::chrono::hours(1);

 public:
  explicit FakeLink(std::vector<Arrival> script, bool small = false) : script_(std::move(script)), small_(small) {}

  Clock::time_point Now() override { return now_; }

  Woke Wait(std::optional<Clock::time_point> wake, bool bytes) override {
    while (!bytes && next_ < script_.size() && script_[next_].what == Arrival::Bytes) ++next_;  // left in the tty
    if (next_ < script_.size() && (!wake || At(script_[next_]) <= *wake)) {
      now_ = std::max(now_, At(script_[next_]));
      const Arrival::What what = script_[next_].what;
      return what == Arrival::Small || what == Arrival::Large ? Woke::Signalled : Woke::Readable;
    }
    if (!wake) {
      ADD_FAILURE() << "waited for input past the end of the script";
      return Woke::Gone;
    }
    now_ = std::max(now_, *wake);
    return Woke::TimedOut;
  }

  std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
    const Arrival& arrival = script_[next_++];
    if (arrival.what == Arrival::Gone) return std::nullopt;
    const std::size_t n = std::min(size, arrival.bytes.size());
    std::copy_n(arrival.bytes.begin(), n, buffer);
    return n;
  }

  // A change of the window's size comes as a signal.
  bool TakeSignals(PcInput&) override {
    while (next_ < script_.size() && At(script_[next_]) <= now_ &&
           (script_[next_].what == Arrival::Small || script_[next_].what == Arrival::Large))
      small_ = script_[next_++].what == Arrival::Small;
    return false;
  }
  void Bell() override { ++bells; }
  bool HoldsPc() override { return small_; }
  void HangUp() override { ++hang_ups; }
  // A cursor report ends the program when `refuses` (as the width probe's answer does where the
  // terminal cannot draw the pictures).
  void Answered(const TerminalAnswer& answer) override {
    if (refuses && std::holds_alternative<CursorReport>(answer)) throw ProgramExit{ProgramExit::Kind::Refusal, 1, "no"};
    statuses += std::holds_alternative<StatusReport>(answer);
  }
  bool AnswerOwed() override { return owed; }

  static Clock::time_point At(int ms) { return kEpoch + milliseconds(ms); }
  static int Elapsed(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(t - kEpoch).count());
  }
  int Elapsed_ms() const { return Elapsed(now_); }

  int bells = 0;
  int hang_ups = 0;
  int statuses = 0;
  bool owed = false;  // the terminal owes an answer
  bool refuses = false;

 private:
  static Clock::time_point At(const Arrival& arrival) { return At(arrival.at_ms); }
  std::vector<Arrival> script_;
  std::size_t next_ = 0;
  bool small_;
  Clock::time_point now_ = kEpoch;
};

// What the program does next, and what it finds when that returns.
struct Step {
  enum Kind { WaitUntil, WaitForInput, Poll } kind;
  int until_ms;  // WaitUntil only, on the PC's clock
  int now_ms;    // the terminal's clock when the step returns
  std::vector<KeyStroke> type_ahead;  // everything the PC's keyboard holds
  std::uint8_t buttons = 0;
  int pc_ms = -1;  // the PC's clock, when it differs
  int bells = 0;   // rung so far
  bool breaking = false;
  int x_px = 0;  // the PC pointer, from 0
};

struct Case {
  const char* name;
  bool mouse;
  std::vector<Arrival> script;
  std::vector<Step> steps;
  bool starts_small = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kStartX_px = 320;

const std::string kPress = "\x1b[<0;10;5M";
const std::string kRelease = "\x1b[<0;10;5m";
constexpr KeyStroke kA{'a', 0x1E};

const std::vector<Case> kCases = {
    {"a lone Escape counts once its 25 ms are over", false, {{0, "\x1b"}},
     {{Step::WaitForInput, 0, 25, {keys::Escape}}}},
    {"the rest of a sequence within the wait makes one key", false, {{0, "\x1b"}, {10, "[A"}},
     {{Step::WaitForInput, 0, 10, {keys::Up}}}},
    {"the rest of a sequence after the wait is typed", false, {{0, "\x1b"}, {40, "[A"}},
     {{Step::WaitForInput, 0, 25, {keys::Escape}},
      {Step::WaitForInput, 0, 40, {keys::Escape, {'[', 0x1A}, {'A', 0x1E}}}}},
    {"a poll does not wait for an Escape's sequence", false, {{0, "\x1b"}},
     {{Step::Poll, 0, 0, {}}, {Step::WaitUntil, 100, 100, {keys::Escape}}}},
    {"a timed wait ends on time", false, {}, {{Step::WaitUntil, 2000, 2000, {}}}},
    {"a key during a timed wait waits for the program", false, {{50, "a"}},
     {{Step::WaitUntil, 200, 200, {kA}}}},
    {"a click in one read holds the button down for 30 ms", true, {{5, kPress + kRelease}},
     {{Step::WaitForInput, 0, 5, {}, 1}, {Step::WaitUntil, 20, 20, {}, 1}, {Step::WaitUntil, 40, 40, {}, 0}}},
    {"input behind a held release waits with it", true, {{0, kPress + kRelease + "a"}},
     {{Step::WaitForInput, 0, 0, {}, 1}, {Step::WaitForInput, 0, 30, {kA}, 0}}},
    {"a slow click is not held longer", true, {{0, kPress}, {100, kRelease}},
     {{Step::WaitForInput, 0, 0, {}, 1}, {Step::WaitForInput, 0, 100, {}, 0}}},
    // qterminal's own menu takes a right click's release: the focus lost lets the button go.
    {"a focus lost lets every button go", true, {{0, "\x1b[<2;10;5M"}, {100, "\x1b[O"}, {200, "\x1b[I"}, {300, "a"}},
     {{Step::WaitForInput, 0, 0, {}, 2}, {Step::WaitForInput, 0, 100, {}, 0}, {Step::WaitForInput, 0, 300, {kA}, 0}}},
    {"without a mouse its reports are dropped", false, {{0, kPress}, {10, "a"}},
     {{Step::WaitForInput, 0, 10, {kA}, 0}}},
    // The PC stands still while the window is too small.
    {"a small window stops the PC's clock", false, {{100, "", Arrival::Small}, {1100, "", Arrival::Large}},
     {{Step::WaitUntil, 500, 1500, {}, 0, 500}, {Step::WaitUntil, 700, 1700, {}, 0, 700}}},
    {"a window small from the start holds the first wait", false, {{300, "", Arrival::Large}},
     {{Step::WaitUntil, 50, 350, {}, 0, 50}}, true},
    {"keys typed while it is small are dropped with the bell", false,
     {{0, "ab"}, {100, "", Arrival::Large}, {300, "c"}},
     {{Step::WaitForInput, 0, 300, {{'c', 0x2E}}, 0, 200, 1}}, true},
    {"a poll waits while it is small", false, {{0, "a"}, {400, "", Arrival::Large}},
     {{Step::Poll, 0, 400, {}, 0, 0, 1}}, true},
    {"a click while it is small does not reach the PC", true,
     {{0, kPress}, {10, kRelease}, {200, "", Arrival::Large}, {250, "a"}},
     {{Step::WaitForInput, 0, 250, {kA}, 0, 50}}, true},
    // A press on a new cell, with no motion report before it: the move, then the press.
    {"a press on a new cell moves first", true, {{0, "\x1b[<35;10;5M"}, {100, "\x1b[<0;14;5M"}},
     {{Step::WaitForInput, 0, 0, {}, 0},
      {Step::WaitForInput, 0, 100, {}, 0, -1, 0, false, 32},
      {Step::WaitForInput, 0, 100, {}, 1, -1, 0, false, 32}}},
    {"input behind a press on a new cell waits for it", true, {{0, "\x1b[<35;10;5M"}, {100, "\x1b[<0;9;5Ma"}},
     {{Step::WaitForInput, 0, 0, {}, 0},
      {Step::WaitUntil, 300, 300, {}, 0, -1, 0, false, -8},
      {Step::Poll, 0, 300, {}, 0, -1, 0, false, -8},
      {Step::WaitForInput, 0, 300, {kA}, 1, -1, 0, false, -8}}},
    // The program looks at the mouse by polling and then waits: what it finds in one look is a
    // move or a press, never both, so a press after a move waits for the next wait.
    {"a press after a motion report in one read waits for the look", true,
     {{0, "\x1b[<35;10;5M"}, {100, "\x1b[<35;14;5M\x1b[<0;14;5M"}},
     {{Step::WaitForInput, 0, 0, {}, 0},
      {Step::WaitForInput, 0, 100, {}, 0, -1, 0, false, 32},
      {Step::Poll, 0, 100, {}, 0, -1, 0, false, 32},
      {Step::WaitForInput, 0, 100, {}, 1, -1, 0, false, 32}}},
    {"a click on a new cell in one read: the move, a look, then the click", true,
     {{0, "\x1b[<35;40;12M"}, {100, "\x1b[<0;60;12M\x1b[<0;60;12m"}},
     {{Step::WaitForInput, 0, 0, {}, 0},
      {Step::WaitForInput, 0, 100, {}, 0, -1, 0, false, 160},
      {Step::Poll, 0, 100, {}, 0, -1, 0, false, 160},
      {Step::Poll, 0, 100, {}, 0, -1, 0, false, 160},
      {Step::WaitForInput, 0, 100, {}, 1, -1, 0, false, 160},
      {Step::WaitUntil, 200, 200, {}, 0, -1, 0, false, 160}}},
    {"a press where the pointer already is goes at once", true,
     {{0, "\x1b[<35;10;5M"}, {100, "\x1b[<0;10;5M"}},
     {{Step::WaitForInput, 0, 0, {}, 0}, {Step::WaitForInput, 0, 100, {}, 1}}},
    {"Ctrl-C while it is small breaks at once", false, {{100, "\x03"}},
     {{Step::WaitUntil, 2000, 100, {}, 0, 0, 0, true}, {Step::WaitForInput, 0, 100, {}, 0, 0, 0, true}}, true},
};

class InputPumpTest : public ::testing::TestWithParam<Case> {};

TEST_P(InputPumpTest, HandsInputToThePcOnTime) {
  const Case& c = GetParam();
  FakeLink link(c.script, c.starts_small);
  InputPump pump(link, c.mouse);
  PcInput input;
  input.mouse_present = c.mouse;
  input.pointer_x_px = kStartX_px;
  for (std::size_t k = 0; k < c.steps.size(); ++k) {
    const Step& step = c.steps[k];
    switch (step.kind) {
      case Step::WaitUntil: pump.WaitUntil(FakeLink::At(step.until_ms), input); break;
      case Step::WaitForInput: pump.WaitForInput(input); break;
      case Step::Poll: pump.Poll(input); break;
    }
    EXPECT_EQ(link.Elapsed_ms(), step.now_ms) << "step " << k;
    EXPECT_EQ(std::vector<KeyStroke>(input.type_ahead.begin(), input.type_ahead.end()), step.type_ahead)
        << "step " << k;
    EXPECT_EQ(input.buttons_held, step.buttons) << "step " << k;
    EXPECT_EQ(FakeLink::Elapsed(pump.PcNow()), step.pc_ms < 0 ? step.now_ms : step.pc_ms) << "step " << k;
    EXPECT_EQ(link.bells, step.bells) << "step " << k;
    EXPECT_EQ(input.break_pending, step.breaking) << "step " << k;
    EXPECT_EQ(input.pointer_x_px, kStartX_px + step.x_px) << "step " << k;
  }
  EXPECT_EQ(link.hang_ups, 0);
}

INSTANTIATE_TEST_SUITE_P(Script, InputPumpTest, ::testing::ValuesIn(kCases),
                         testing::CaseName{});

// A character the PC lacks reaches it as a key of its own, in order; the PC decides on the bell.
TEST(InputPump, RefusedKeyIsAKeyOfItsOwn) {
  FakeLink link({{0, "\xff" "a\xe2\x82\xac"}});
  InputPump pump(link, false);
  PcInput input;
  pump.WaitForInput(input);
  EXPECT_EQ(link.bells, 0);
  EXPECT_EQ(std::vector<KeyStroke>(input.type_ahead.begin(), input.type_ahead.end()),
            (std::vector<KeyStroke>{kRefusedKeyStroke, kA, kRefusedKeyStroke}));
}

// Input left unread stays in the terminal: nothing typed reaches the PC, the waits keep time.
TEST(InputPump, InputLeftUnreadDoesNotReachThePc) {
  FakeLink link({{0, "a"}, {10, "b"}});
  InputPump pump(link, false);
  PcInput input;
  pump.WaitForInput(input);
  pump.LeaveInputUnread();
  pump.WaitUntil(FakeLink::At(500), input);
  EXPECT_EQ(link.Elapsed_ms(), 500);
  EXPECT_EQ(std::vector<KeyStroke>(input.type_ahead.begin(), input.type_ahead.end()), std::vector<KeyStroke>{kA});
}

// End of file or a hang-up on the terminal ends the program as a hang-up does; the waits
// return rather than spin.
TEST(InputPump, TerminalGoneHangsUp) {
  for (const char* typed : {"", "ab"}) {
    FakeLink link({{0, typed}, {10, "", Arrival::Gone}});
    InputPump pump(link, false);
    PcInput input;
    if (*typed != '\0') pump.WaitForInput(input);
    pump.WaitForInput(input);
    pump.WaitUntil(link.Now() + milliseconds(500), input);
    EXPECT_EQ(link.hang_ups, 1) << "typed '" << typed << "'";
  }
}

// A status answer cut across two reads 25 ms or more apart is one answer while it is owed, up
// to the long wait; owed or not, a lone Escape keeps its short wait.
TEST(InputPump, AnAnswerCutAcrossReadsIsReadWhole) {
  struct Case {
    const char* what;
    bool owed;
    std::vector<Arrival> script;
    int statuses;
    std::vector<KeyStroke> keys;
  };
  // A cut-off sequence is dropped when its wait ends: the rest of it is typed.
  const Case cases[] = {
      {"owed, the rest 300 ms later", true, {{0, "\x1b[0"}, {300, "n"}, {400, "a"}}, 1, {kA}},
      {"owed, the rest past the long wait", true, {{0, "\x1b[0"}, {600, "n"}, {700, "a"}}, 0,
       {{'n', 0x31}, kA}},
      {"not owed: typed keys after the short wait", false, {{0, "\x1b[0"}, {300, "n"}, {400, "a"}}, 0,
       {{'n', 0x31}, kA}},
      {"owed, a lone Escape is the Escape key", true, {{0, "\x1b"}, {300, "a"}}, 0, {keys::Escape, kA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLink link(c.script);
    link.owed = c.owed;
    InputPump pump(link, false);
    PcInput input;
    pump.WaitUntil(FakeLink::At(1000), input);
    EXPECT_EQ(link.statuses, c.statuses);
    EXPECT_EQ(std::vector<KeyStroke>(input.type_ahead.begin(), input.type_ahead.end()), c.keys);
  }
}

// Waiting for the terminal's answer takes the answers as they come and stops at the first
// key, which the next look finds; a key after the answer waits for the look after it.
TEST(InputPump, WaitingForAnAnswerStopsAtAKey) {
  for (const bool key_first : {true, false}) {
    SCOPED_TRACE(key_first ? "a key before the answer" : "the answer first");
    FakeLink link(key_first ? std::vector<Arrival>{{10, "a\x1b[0n"}, {500, "b"}}
                            : std::vector<Arrival>{{10, "\x1b[0n"}, {500, "a"}});
    InputPump pump(link, false);
    PcInput input;
    pump.WaitForAnswers([&] { return link.statuses == 0; }, input);
    EXPECT_TRUE(input.type_ahead.empty());
    EXPECT_EQ(link.Elapsed_ms(), 10);
    EXPECT_EQ(link.statuses, key_first ? 0 : 1);
    pump.Poll(input);
    EXPECT_EQ(input.type_ahead.size(), key_first ? 1u : 0u);
    EXPECT_EQ(link.statuses, 1);
  }
}

// An answer that ends the program in a wait for answers leaves the pump as a wait leaves it: the
// key behind it and the answers behind that reach the next wait (the refusal's wait for what the
// terminal still owes).
TEST(InputPump, AnAnswerThatEndsTheProgramEndsTheWaitForAnswers) {
  FakeLink link({{10, "\x1b[3;1Ra\x1b[0n"}});
  link.refuses = true;
  InputPump pump(link, false);
  PcInput input;
  EXPECT_THROW(pump.WaitForAnswers([&] { return link.statuses == 0; }, input), ProgramExit);
  pump.Poll(input);
  EXPECT_EQ(input.type_ahead.size(), 1u);
  EXPECT_EQ(link.statuses, 1);
}

}  // namespace
}  // namespace dravapp
