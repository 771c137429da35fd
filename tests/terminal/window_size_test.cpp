// A window smaller than 80x25 at start: when the terminal is asked to grow, by how much, and when
// it is asked for its own size back. The host itself runs on a pty whose other side plays the
// terminal: it answers the cursor report, grows when asked (or does not), and records every byte.
#include "platform/terminal/window_size.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/terminal/terminal_host.h"
#include "support/pty_terminal.h"

namespace dravapp {

void PrintTo(const TerminalSize& size, std::ostream* os) { *os << size.columns << "x" << size.rows; }

namespace {

struct PlaceCase {
  const char* name;
  TerminalSize start;
  const char* term;
  bool tmux;
  bool sty;
  std::optional<TerminalSize> asked;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kPlaces[] = {
    {"one row short", {80, 24}, "xterm-256color", false, false, TerminalSize{80, 25}},
    {"short and narrow", {70, 22}, "xterm", false, false, TerminalSize{80, 25}},
    {"wide and short: the columns stay", {132, 24}, "xterm-256color", false, false, TerminalSize{132, 25}},
    {"narrow and tall: the rows stay", {60, 50}, "vte-256color", false, false, TerminalSize{80, 50}},
    {"an unknown xterm kin", {80, 24}, "xterm-kitty", false, false, TerminalSize{80, 25}},
    {"big enough", {80, 25}, "xterm-256color", false, false, std::nullopt},
    {"larger", {200, 60}, "xterm-256color", false, false, std::nullopt},
    {"inside tmux (TMUX)", {80, 24}, "xterm-256color", true, false, std::nullopt},
    {"inside tmux (TERM)", {80, 24}, "tmux-256color", false, false, std::nullopt},
    {"inside tmux, TERM screen", {80, 24}, "screen-256color", true, false, std::nullopt},
    {"inside GNU screen (STY)", {80, 24}, "xterm-256color", false, true, std::nullopt},
    {"inside GNU screen (TERM)", {80, 24}, "screen.xterm-256color", false, false, std::nullopt},
    {"the Linux console", {80, 24}, "linux", false, false, std::nullopt},
    {"the Linux console, 16 colours", {80, 24}, "linux-16color", false, false, std::nullopt},
};

class SizeToAskForTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SizeToAskForTest, AsksOnlyForTheShortSidesAndOnlyWhereTheWindowCanGrow) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(SizeToAskFor(c.start, WindowPlace{c.term, c.tmux, c.sty}), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Places, SizeToAskForTest, ::testing::ValuesIn(kPlaces));

// The wait for the window to grow, on a clock of the test's own: a look every 10 ms until the
// window fits the page, 500 ms at most.
class ScriptedWatch final : public GrowWatch {
 public:
  ScriptedWatch(TerminalSize start, std::optional<std::chrono::milliseconds> grows_at, std::optional<TerminalSize> grown)
      : start_(start), grows_at_(grows_at), grown_(grown) {}
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point{} + now_; }
  void Wait(std::chrono::steady_clock::duration most) override {
    now_ += std::chrono::duration_cast<std::chrono::milliseconds>(most);
    ++looks_;
  }
  std::optional<TerminalSize> Size() override {
    if (!grown_) return std::nullopt;
    return grows_at_ && now_ >= *grows_at_ ? *grown_ : start_;
  }
  std::chrono::milliseconds waited() const { return now_; }
  int looks() const { return looks_; }

 private:
  TerminalSize start_;
  std::optional<std::chrono::milliseconds> grows_at_;
  std::optional<TerminalSize> grown_;
  std::chrono::milliseconds now_{0};
  int looks_ = 0;
};

TEST(WaitToGrow, EndsOnceTheWindowFitsOrTheWaitIsOver) {
  using std::chrono::milliseconds;
  const TerminalSize start{80, 24};
  const struct {
    const char* name;
    std::optional<milliseconds> grows_at;
    std::optional<TerminalSize> grown;  // none: the tty does not say its size
    TerminalSize ends_at;
    milliseconds waited;
  } kCases[] = {
      {"grows at once", milliseconds{0}, TerminalSize{80, 25}, {80, 25}, milliseconds{10}},
      {"grows after a while", milliseconds{35}, TerminalSize{80, 25}, {80, 25}, milliseconds{40}},
      {"grows just in time", milliseconds{495}, TerminalSize{100, 30}, {100, 30}, milliseconds{500}},
      {"grows too late", milliseconds{600}, TerminalSize{80, 25}, {80, 24}, milliseconds{500}},
      {"never grows", std::nullopt, TerminalSize{80, 25}, {80, 24}, milliseconds{500}},
      {"grows but not enough", milliseconds{20}, TerminalSize{79, 30}, {79, 30}, milliseconds{500}},
      {"the tty does not say", milliseconds{0}, std::nullopt, {80, 24}, milliseconds{500}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedWatch watch(start, c.grows_at, c.grown);
    EXPECT_EQ(WaitToGrow(start, watch), c.ends_at);
    EXPECT_EQ(watch.waited().count(), c.waited.count());
  }
  ScriptedWatch never(start, std::nullopt, TerminalSize{80, 25});
  WaitToGrow(start, never);
  EXPECT_EQ(never.looks(), 50) << "a look every 10 ms";
}

// In the host on a pty: where the terminal grows, a clock that runs a tenth as fast as the real
// one, so the wait ends when the window grows however loaded the machine is; where it does
// not, a clock that jumps, so the wait is over at once.
class HostWatch final : public GrowWatch {
 public:
  explicit HostWatch(bool grows) : grows_(grows) {}
  std::chrono::steady_clock::time_point Now() override {
    const auto real = std::chrono::steady_clock::now() - started_;
    return started_ + (grows_ ? real / 10 : jumped_);
  }
  void Wait(std::chrono::steady_clock::duration most) override {
    if (!grows_) {
      jumped_ += most;
      return;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(most).count();
    const timespec timeout{0, static_cast<long>(ns)};
    nanosleep(&timeout, nullptr);
  }
  std::optional<TerminalSize> Size() override {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
  }

 private:
  bool grows_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration jumped_{0};
};

// The host on a pty, from Open to Finish, and what the terminal on the other side did.
struct HostCase {
  const char* name;
  const char* term;
  const char* tmux;  // nullptr: unset
  TerminalSize start;
  bool grows;                          // the terminal takes the size it is asked for
  std::optional<TerminalSize> user;    // the user resizes the window before the end
  std::optional<TerminalSize> asked;   // what the program asks for
  bool message;                        // "needs a terminal of 80x25" shows
  bool size_back;                      // the start size is asked for at the end
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

const HostCase kHosts[] = {
    {"grows and is given back", "xterm-256color", nullptr, {80, 24}, true, std::nullopt, TerminalSize{80, 25}, false,
     true},
    {"wide and short: grows in rows only", "xterm-256color", nullptr, {120, 20}, true, std::nullopt,
     TerminalSize{120, 25}, false, true},
    {"keeps its size: the message", "xterm-256color", nullptr, {80, 24}, false, std::nullopt, TerminalSize{80, 25},
     true, false},
    {"grows, then the user picks a size", "xterm-256color", nullptr, {80, 24}, true, TerminalSize{100, 30},
     TerminalSize{80, 25}, false, false},
    {"the user makes it larger by hand", "xterm-256color", nullptr, {80, 24}, false, TerminalSize{80, 25},
     TerminalSize{80, 25}, true, false},
    {"big enough: nothing asked", "xterm-256color", nullptr, {80, 25}, false, std::nullopt, std::nullopt, false, false},
    {"inside tmux: nothing asked", "tmux-256color", "/tmp/tmux-0/default,1,0", {80, 24}, false, std::nullopt,
     std::nullopt, true, false},
    {"the Linux console: nothing asked", "linux", nullptr, {80, 24}, false, std::nullopt, std::nullopt, true, false},
};

winsize WinsizeOf(TerminalSize size) {
  return winsize{static_cast<unsigned short>(size.rows), static_cast<unsigned short>(size.columns), 0, 0};
}

// The child: the terminal host opened and, once told to, finished.
[[noreturn]] void RunHost(const HostCase& c, int ready_fd) {
  setenv("TERM", c.term, 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("STY");
  if (c.tmux) setenv("TMUX", c.tmux, 1);
  else unsetenv("TMUX");
  HostWatch watch(c.grows);
  WatchGrowthWith(&watch);
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
  if (!host) _exit(2);
  const char started = 's';
  if (write(ready_fd, &started, 1) != 1) _exit(3);
  // The key that ends the run; a late answer to a start-up question may come before it.
  char key = 0;
  do
    if (read(STDIN_FILENO, &key, 1) != 1) _exit(4);
  while (key != 'x');
  host->Finish("");
  _exit(0);
}

struct Played {
  std::string output;
  int exit_code = -1;
};

// Plays the terminal: answers the cursor report (narrow characters), grows when asked if it
// does, then once the host has started takes the user's size and sends a key to end the run.
Played PlayTerminal(const HostCase& c) {
  bool answered = false;
  bool grew = false;
  const testing::PtyRun run = testing::RunOnPty(
      WinsizeOf(c.start), [&c](int ready_fd) { RunHost(c, ready_fd); },
      [&](int master, const std::string& output) {
        if (!answered && output.find("\x1b[6n") != std::string::npos) answered = write(master, "\x1b[2;2R", 6) == 6;
        if (c.grows && c.asked && !grew && output.find(ResizeRequest(*c.asked)) != std::string::npos) {
          const winsize grown = WinsizeOf(*c.asked);
          grew = ioctl(master, TIOCSWINSZ, &grown) == 0;
        }
        return true;
      },
      [&c](int master) {
        if (c.user) {
          const winsize user = WinsizeOf(*c.user);
          ioctl(master, TIOCSWINSZ, &user);
        }
        return write(master, "x", 1) == 1;
      },
      std::chrono::seconds(10));
  return Played{run.output, run.exit_code};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class GrowWindowTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(GrowWindowTest, AsksOnceAndGivesTheSizeBackOnlyWhenItIsStillItsOwn) {
  const HostCase& c = GetParam();
  const Played played = PlayTerminal(c);
  ASSERT_EQ(played.exit_code, 0) << "the host did not run to its end";
  const std::string& out = played.output;
  if (c.asked) {
    EXPECT_EQ(Count(out, ResizeRequest(*c.asked)), 1u) << "the request for " << c.asked->columns << "x" << c.asked->rows;
  }
  EXPECT_EQ(Count(out, "\x1b[8;"), (c.asked ? 1u : 0u) + (c.size_back ? 1u : 0u)) << "resize requests sent";
  if (c.size_back) {
    const std::size_t back = out.rfind(ResizeRequest(c.start));
    ASSERT_NE(back, std::string::npos) << "the start size is not asked for again";
    EXPECT_GT(back, out.find(ResizeRequest(*c.asked))) << "the start size came before the request";
  }
  EXPECT_EQ(out.find("needs a terminal of 80x25") != std::string::npos, c.message);
}

INSTANTIATE_TEST_SUITE_P(Terminals, GrowWindowTest, ::testing::ValuesIn(kHosts));

}  // namespace
}  // namespace dravapp
