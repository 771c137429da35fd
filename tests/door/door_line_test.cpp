// The socket handle a drop file names is outside input: whatever it names that is not a
// caller's connected stream socket is refused in one line, before anything is written to it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/door/door_host.h"

namespace dravapp {
namespace {

struct HandleCase {
  const char* name;
  std::function<int()> open;  // the descriptor to name, or a number no descriptor has
};

int ListeningSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
  listen(fd, 1);
  return fd;
}

int PipeEnd() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

TEST(DoorLine, AHandleThatIsNoCallersLineIsRefused) {
  const HandleCase cases[] = {
      {"no descriptor", [] { return 1 << 30; }},
      {"negative", [] { return -7; }},
      {"a pipe", PipeEnd},
      {"a file", [] { return open("/dev/null", O_WRONLY | O_CLOEXEC); }},
      {"a listening socket", ListeningSocket},
      {"a socket never connected", [] { return socket(AF_INET, SOCK_STREAM, 0); }},
      {"a datagram socket", [] {
         int pair[2];
         if (socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0) return -1;
         close(pair[1]);
         return pair[0];
       }},
  };
  for (const HandleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = c.open();
    DoorLine line;
    line.kind = DoorLine::Kind::Telnet;
    line.socket = fd;
    std::string error;
    EXPECT_EQ(DoorHost::Open(line, error), nullptr);
    EXPECT_EQ(error, "the drop file's socket handle " + std::to_string(fd) + " is not an open socket connected to a caller");
    if (fd >= 0 && fd < (1 << 30)) {
      struct stat status{};
      EXPECT_EQ(fstat(fd, &status), 0) << "the handle is the board's, left open";
      close(fd);
    }
  }
}

}  // namespace
}  // namespace dravapp
