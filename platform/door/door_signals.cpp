// The self-pipe: a handler writes the signal's number, the wait reads it.
#include "platform/door/door_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace dravapp::door_signals {

namespace {

// Signals are handled in two halves: the handler does nothing but put the signal's number into a
// non-blocking pipe, and ordinary code later drains that pipe into flags. Install has to run
// first, since it makes the pipe and saves the earlier actions that Uninstall puts back. The pipe
// stays open after Uninstall, and a later Install uses it again.
constexpr int kCaught[] = {SIGHUP, SIGTERM, SIGINT, SIGWINCH};
int pipe_fds[2] = {-1, -1};
struct sigaction previous[sizeof kCaught / sizeof kCaught[0]];
struct sigaction previous_pipe;
bool hang_up_ignored = false;

// errno is restored because the handler may run between a failed call and the check of its errno.
// With the pipe full, the write fails at once instead of blocking the interrupted code.
extern "C" void Note(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = write(pipe_fds[1], &byte, 1);
  errno = saved;
}

}  // namespace

void Install() {
  if (pipe_fds[0] < 0 && pipe(pipe_fds) == 0) {
    for (const int fd : pipe_fds) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action{};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i) sigaction(kCaught[i], &action, &previous[i]);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_pipe);
}

void Uninstall() {
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i)
    if (!(hang_up_ignored && kCaught[i] == SIGHUP)) sigaction(kCaught[i], &previous[i], nullptr);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
}

void IgnoreHangUp() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGHUP, &ignore, nullptr);
  hang_up_ignored = true;
}

int WaitFd() { return pipe_fds[0]; }

Arrived Take() {
  Arrived arrived;
  char bytes[64];
  ssize_t n = 0;
  // Reads until the empty pipe returns -1, so several signals of one kind end as a single flag.
  while ((n = read(pipe_fds[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      switch (bytes[i]) {
        case SIGHUP: arrived.hang_up = true; break;
        case SIGTERM: arrived.terminate = true; break;
        case SIGINT: arrived.interrupt = true; break;
        case SIGWINCH: arrived.resize = true; break;
        default: break;
      }
    }
  }
  return arrived;
}

void DieBy(int signal) {
  hang_up_ignored = false;
  Uninstall();
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached when the default action does not end the process; SIGTERM, 15, would give exit status
  // 143.
  _exit(128 + signal);
}

}  // namespace dravapp::door_signals
