// Waits block in ppoll() (pselect() where there is no ppoll) until input, a signal or the
// deadline; both take the wait mask in the same call as the wait, so a signal that arrives
// just before it is not left waiting until the next key.
#include "platform/terminal/tty.h"

#include <algorithm>
#include <cerrno>

#if defined(__linux__) && !DRAVAPP_PORTABLE
#include <poll.h>
#else
#include <sys/select.h>
#endif
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace dravapp::tty {

InputLink::Woke Wait(std::optional<InputLink::Clock::time_point> wake, const sigset_t* mask, bool input) {
  using Clock = InputLink::Clock;
  timespec timeout{};
  if (wake) {
    // The kernel may end a poll late by a thousandth of its timeout (its timer slack: 2 ms
    // on the 2000 ms hold); ask for that much less, and the callers' loops wait out the rest.
    auto left = std::max(Clock::duration::zero(), *wake - Clock::now());
    left -= left / 1000;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
  }
#if defined(__linux__) && !DRAVAPP_PORTABLE
  pollfd terminal{STDIN_FILENO, POLLIN, 0};
  const int ready = ppoll(&terminal, input ? 1 : 0, wake ? &timeout : nullptr, mask);
  if (ready < 0) return InputLink::Woke::Signalled;
  if (ready == 0) return InputLink::Woke::TimedOut;
  return (terminal.revents & POLLIN) != 0 ? InputLink::Woke::Readable : InputLink::Woke::Gone;
#else
  // A hung-up tty reads as readable here, and its read() then answers the end of the file.
  fd_set terminal;
  FD_ZERO(&terminal);
  if (input) FD_SET(STDIN_FILENO, &terminal);
  const int ready = pselect(input ? STDIN_FILENO + 1 : 0, &terminal, nullptr, nullptr, wake ? &timeout : nullptr, mask);
  if (ready < 0) return errno == EINTR ? InputLink::Woke::Signalled : InputLink::Woke::Gone;
  if (ready == 0) return InputLink::Woke::TimedOut;
  return InputLink::Woke::Readable;
#endif
}

std::optional<std::size_t> Read(char* buffer, std::size_t size) {
  const ssize_t n = read(STDIN_FILENO, buffer, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return std::nullopt;
}

void InterruptOnCtrlC() {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  mode.c_lflag |= ISIG | NOFLSH;
  mode.c_cc[VINTR] = 0x03;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

std::optional<TerminalSize> WindowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace dravapp::tty
