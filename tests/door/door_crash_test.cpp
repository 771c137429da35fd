// A crash while the door has the line: the caller's terminal is given back (CAN, the pen reset,
// the cursor shown) and a pty's mode put back before the door dies by the signal, on a pty and
// on a telnet socket alike.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/door/door_host.h"

namespace dravapp {
namespace {

constexpr std::string_view kCrashRestore = "\x18\x1b[0m\x1b[?25h";

// Everything the line holds once the child has gone (the test keeps the far end open).
std::string Drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

// In the child: the door opened on `line`, then the crash.
[[noreturn]] void OpenAndCrash(const DoorLine& line, int signal) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::string error;
  const std::unique_ptr<DoorHost> host = DoorHost::Open(line, error);
  if (!host) _exit(3);
  raise(signal);
  _exit(0);
}

int Died(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

TEST(DoorCrash, OnAPtyGivesTheModeAndTheScreenBack) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    ASSERT_TRUE((cooked.c_lflag & ICANON) && (cooked.c_lflag & ECHO));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      OpenAndCrash(DoorLine{}, signal);
    }
    EXPECT_EQ(Died(child), signal);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE((after.c_lflag & ICANON) && (after.c_lflag & ECHO) && (after.c_lflag & ISIG)) << "the pty left raw";
    const std::string got = Drain(master);
    EXPECT_TRUE(got.ends_with(kCrashRestore)) << got;
    close(master);
    close(slave);
  }
}

TEST(DoorCrash, OnATelnetSocketWritesTheRestore) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pair[0]);
    DoorLine line;
    line.kind = DoorLine::Kind::Telnet;
    line.socket = pair[1];
    OpenAndCrash(line, SIGSEGV);
  }
  close(pair[1]);
  EXPECT_EQ(Died(child), SIGSEGV);
  const std::string got = Drain(pair[0]);
  EXPECT_TRUE(got.ends_with(kCrashRestore)) << got;
  close(pair[0]);
}

}  // namespace
}  // namespace dravapp
