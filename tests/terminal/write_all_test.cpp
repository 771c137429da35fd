// Writing to a tty an earlier program left non-blocking: everything arrives, in order, though
// the tty is full for a while.
#include "platform/terminal/write_all.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace dravapp {
namespace {

TEST(WriteAll, NonBlockingTtyTakesEverythingThoughItFillsUp) {
  int master = -1, follower = -1;
  ASSERT_EQ(openpty(&master, &follower, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(follower, &raw);
  cfmakeraw(&raw);
  tcsetattr(follower, TCSANOW, &raw);
  fcntl(follower, F_SETFL, fcntl(follower, F_GETFL) | O_NONBLOCK);

  std::string sent;
  for (int i = 0; sent.size() < (1u << 20); ++i) sent += "frame " + std::to_string(i) + " \xe2\x96\x88\r\n";
  // The reader starts once the tty is full (or the writer has given up, or after a while), so
  // the writer meets it full.
  std::string received;
  std::atomic<bool> written{false};
  std::thread reader([&] {
    const auto start_by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!written && std::chrono::steady_clock::now() < start_by) {
      pollfd out{follower, POLLOUT, 0};
      if (poll(&out, 1, 0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (received.size() < sent.size()) {
      pollfd in{master, POLLIN, 0};
      if (poll(&in, 1, 5000) <= 0) break;
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  WriteAll(follower, sent.data(), sent.size());
  written = true;
  reader.join();
  close(follower);
  close(master);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent) << "the bytes arrived otherwise than sent";
}

}  // namespace
}  // namespace dravapp
