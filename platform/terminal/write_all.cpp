// The one write loop of the terminal host.
#include "platform/terminal/write_all.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace dravapp {

// Sends a buffer with repeated write calls, stepping past what each one took; a short write loops
// again, and a full descriptor is polled first.
void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      // An interrupted poll goes back to write, which reports a full tty again.
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return;
      continue;
    }
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteOut(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

}  // namespace dravapp
