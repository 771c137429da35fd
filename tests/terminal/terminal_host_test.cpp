// The terminal host on a pty whose other side plays the terminal, from Open to the end: a
// terminal that draws ambiguous-width characters wide, or does not decode UTF-8, is refused
// with the reason and the terminal given back once it has answered what it owed (and no step
// of the set-up left pointing at what the refusal took down), the keypad is put in
// transmit mode and back, so is xterm's and mlterm's metaSendsEscape, and a tty an earlier
// program left non-blocking blocks while the host has it and is left non-blocking again.
#include "platform/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc/program_exit.h"
#include "support/case_name.h"
#include "support/pty_terminal.h"

namespace dravapp {
namespace {

// How the child ends: the host refused the terminal for how it drew the width probe's block
// (the program's own status for a terminal it cannot use, once the answer came while it
// waited); it ran to its end; the tty's non-blocking flag was not as the user left it at the
// end, or left on meanwhile.
constexpr int kRefused = 1;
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
  int status_delay_ms = 0;         // how long after its query a status answer comes
  const char* says = "";           // what the refusal's message says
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
    try {
      PcInput input;
      while (input.type_ahead.empty()) host->WaitForInput(input);
      host->Finish("");
    } catch (const ProgramExit& exit) {
      host->Finish(exit.message);
      host.reset();
      usleep(500'000);  // for what the terminal still sends to reach the tty given back
      _exit(exit.exit_code);
    }
  }
  const bool nonblocking = (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0;
  _exit(nonblocking == c.nonblocking ? kRan : kFlagChanged);
}

// Plays the terminal: answers the cursor report and the status queries, and once the host
// has started and the report is answered sends a key to end the run (a key ahead of the
// report would end a run that is to be refused before its verdict came).
testing::PtyRun PlayTerminal(const HostCase& c) {
  bool answered = false;
  bool started = false;
  bool typed = false;
  std::size_t statuses = 0;
  std::vector<std::chrono::steady_clock::time_point> owed;  // status answers, when each is due
  return testing::RunOnPty(
      winsize{25, 80, 0, 0}, [&c](int ready_fd) { RunHost(c, ready_fd); },
      [&](int master, const std::string& output) {
        if (!answered && output.find("\x1b[6n") != std::string::npos) {
          const std::string answer = "\x1b[2;" + std::to_string(c.answer_column) + "R";
          answered = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        }
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t at = output.find("\x1b[5n", statuses); at != std::string::npos;
             at = output.find("\x1b[5n", statuses)) {
          statuses = at + 1;
          owed.push_back(now + std::chrono::milliseconds(c.status_delay_ms));
        }
        while (!owed.empty() && owed.front() <= now) {
          owed.erase(owed.begin());
          if (write(master, "\x1b[0n", 4) != 4) return false;
        }
        if (started && answered && !typed) typed = write(master, "x", 1) == 1;
        return true;
      },
      [&](int) { return started = true; });
}

const HostCase kHosts[] = {
    // The refusal comes with the answer, once every mode was set up: each is given back.
    {"ambiguous-width characters drawn wide: refused", "xterm-256color", 3, false, kRefused, true, 0,
     "two cells wide"},
    // The answers still owed are read before the terminal is given back, not left for the shell.
    {"refused 150 ms away: nothing left for the shell", "xterm-256color", 3, false, kRefused, true, 150,
     "two cells wide"},
    {"bytes drawn as glyphs, not UTF-8: refused", "xterm", 4, false, kRefused, true, 0, "does not decode UTF-8"},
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
  if (c.exit_code == kRefused) {
    const std::size_t given_back = out.rfind("\x1b[?1049l");
    ASSERT_NE(given_back, std::string::npos);
    EXPECT_NE(out.find(c.says, given_back), std::string::npos) << "the reason, after the terminal was given back";
    // The tty given back echoes what the terminal still sends, as the shell would show it.
    EXPECT_EQ(out.find("^[", given_back), std::string::npos) << "answers left for the shell: " << out.substr(given_back);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalHostOnPtyTest, ::testing::ValuesIn(kHosts), testing::CaseName{});

}  // namespace
}  // namespace dravapp
