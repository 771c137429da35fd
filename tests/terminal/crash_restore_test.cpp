// The crash restore: what a crash signal writes to the terminal before the program dies by it,
// CAN first and then the whole restore, however long the set-up made it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_setup.h"

namespace dravapp {
namespace {

// A restore longer than any one buffer a set-up would guess: each step's bytes, newest first.
TEST(CrashRestore, IsArmedWholeAfterCan) {
  const termios shell_mode{};
  TerminalSetup setup(shell_mode);
  const std::string long_step(5000, 'L');
  setup.Enter([] {}, [] {}, long_step);
  setup.Enter([] {}, [] {}, "M");
  EXPECT_EQ(terminal_signals::Armed(), "\x18M" + long_step);
  setup.GiveBack();
  EXPECT_EQ(terminal_signals::Armed(), "");
}

// A real crash in a child whose terminal is a pipe: the bytes it gets, and the signal it dies by.
TEST(CrashRestore, CrashWritesItAndDiesByTheSignal) {
  for (const int signal : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string restore = std::string(3000, 'r') + "\x1b[?1049l";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      terminal_signals::Install();
      terminal_signals::Arm(restore, termios{});
      raise(signal);
      _exit(0);
    }
    close(out[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(got, "\x18" + restore);
  }
}

}  // namespace
}  // namespace dravapp
