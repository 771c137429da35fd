// A child process on a pty whose other side the test plays as the terminal: it reads all the
// child writes, answers what it asks, and once the child says it has started, acts the user.
#pragma once

#include <chrono>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dravapp::testing {

struct PtyRun {
  std::string output;  // every byte the child wrote to the terminal
  int exit_code = -1;  // -1: it did not exit by itself
};

// Runs `child(ready_fd)` on a pty of `size`; the child writes a byte to `ready_fd` once it has
// started and ends with _exit. After every read `answer(master, output)` may answer the child;
// once it has started `user(master)` acts, once. Either returns false to stop playing. Gives up
// after `limit`.
template <class Child, class Answer, class User>
PtyRun RunOnPty(winsize size, Child child, Answer answer, User user,
                std::chrono::seconds limit = std::chrono::seconds(20)) {
  int ready[2];
  if (pipe(ready) != 0) return {};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return {};
  if (pid == 0) {
    close(ready[0]);
    child(ready[1]);
    _exit(127);
  }
  close(ready[1]);
  PtyRun run;
  bool started = false;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd fds[2] = {{master, POLLIN, 0}, {ready[0], static_cast<short>(started ? 0 : POLLIN), 0}};
    if (poll(fds, 2, 100) < 0) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the child has gone
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (!answer(master, run.output)) break;
    if (!started && (fds[1].revents & POLLIN)) {
      char byte = 0;
      started = read(ready[0], &byte, 1) == 1;
      if (started && !user(master)) break;
    }
  }
  close(ready[0]);
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace dravapp::testing
