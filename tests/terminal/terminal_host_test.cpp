// The terminal host on a pty whose other side plays the terminal, from Open to the end: a
// terminal that draws ambiguous-width characters wide is refused with the terminal given back
// (and no step of the set-up left pointing at what the refusal took down), the keypad is put in
// transmit mode and back, so is xterm's and mlterm's metaSendsEscape, and a tty an earlier
// program left non-blocking blocks while the host has it and is left non-blocking again.
#include "platform/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/case_name.h"
#include "support/pty_terminal.h"

namespace dravapp {
namespace {

// How the child ends: the host refused the terminal for its ambiguous width (the program's own
// status for a terminal it cannot use, once the answer came while it waited); it ran to its end;
// the tty's non-blocking flag was not as the user left it at the end, or left on meanwhile.
constexpr int kRefusedWide = 1;
constexpr int kRan = 0;
constexpr int kFlagChanged = 11;
constexpr int kStillNonBlocking = 12;  // while the host has the tty

struct HostCase {
  const char* name;
  const char* term;
  int answer_column;  // where the cursor report puts the cursor after the probe's glyph
  bool nonblocking;   // the tty left non-blocking by an earlier program
  int exit_code;
  bool meta_sends_escape = false;  // asked to send Alt+key as ESC and the key, and given back
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

[[noreturn]] void RunHost(const HostCase& c, int ready_fd) {
  setenv("TERM", c.term, 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("STY");
  unsetenv("TMUX");
  if (c.nonblocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  std::string error;
  {
    std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
    if (!host) _exit(2);
    if ((fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0) _exit(kStillNonBlocking);
    const char started = 's';
    if (write(ready_fd, &started, 1) != 1) _exit(3);
    PcInput input;
    while (input.type_ahead.empty()) host->WaitForInput(input);
    host->Finish("");
  }
  const bool nonblocking = (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0;
  _exit(nonblocking == c.nonblocking ? kRan : kFlagChanged);
}

// Plays the terminal: answers the cursor report and the status queries, and once the host
// has started sends a key to end the run.
testing::PtyRun PlayTerminal(const HostCase& c) {
  bool answered = false;
  std::size_t statuses = 0;
  return testing::RunOnPty(
      winsize{25, 80, 0, 0}, [&c](int ready_fd) { RunHost(c, ready_fd); },
      [&](int master, const std::string& output) {
        if (!answered && output.find("\x1b[6n") != std::string::npos) {
          const std::string answer = "\x1b[2;" + std::to_string(c.answer_column) + "R";
          answered = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        }
        for (std::size_t at = output.find("\x1b[5n", statuses); at != std::string::npos;
             at = output.find("\x1b[5n", statuses)) {
          statuses = at + 1;
          if (write(master, "\x1b[0n", 4) != 4) return false;
        }
        return true;
      },
      [](int master) { return write(master, "x", 1) == 1; });
}

const HostCase kHosts[] = {
    // The refusal comes with the answer, once every mode was set up: each is given back.
    {"ambiguous-width characters drawn wide: refused", "xterm-256color", 3, false, kRefusedWide, true},
    {"ambiguous-width characters drawn narrow: runs", "xterm-256color", 2, false, kRan, true},
    {"the Linux console: runs", "linux", 2, false, kRan},
    {"mlterm: runs", "mlterm", 2, false, kRan, true},
    {"a tty left non-blocking: runs, and is left so", "xterm-256color", 2, true, kRan, true},
};

class TerminalHostOnPtyTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(TerminalHostOnPtyTest, RunsOrRefusesAndGivesTheTerminalBack) {
  const HostCase& c = GetParam();
  const testing::PtyRun played = PlayTerminal(c);
  ASSERT_EQ(played.exit_code, c.exit_code);
  const std::string& out = played.output;
  // The alternate screen and the keypad's transmit mode, each left after it was entered.
  const auto left_after = [&out](const std::string& on, const std::string& off) {
    const std::size_t entered = out.rfind(on);
    return entered != std::string::npos && out.find(off, entered) != std::string::npos;
  };
  if (std::string(c.term) == "xterm-256color") {
    EXPECT_TRUE(left_after("\x1b[?1049h", "\x1b[?1049l")) << "the alternate screen";
    EXPECT_TRUE(left_after("\x1b[?1h\x1b=", "\x1b[?1l\x1b>")) << "the keypad's transmit mode";
  }
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << "the cursor shown again";
  EXPECT_EQ(left_after("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"), c.meta_sends_escape) << "metaSendsEscape";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalHostOnPtyTest, ::testing::ValuesIn(kHosts), testing::CaseName{});

}  // namespace
}  // namespace dravapp
