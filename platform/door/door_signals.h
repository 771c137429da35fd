// Signals while the door has the line, through a pipe the host's wait reads: a board hangs up
// with SIGHUP (then SIGTERM 5 s later, then SIGKILL), a sysop ends a door with SIGTERM, SIGINT
// from outside is Ctrl-Break, SIGWINCH a new size of the pty. SIGPIPE is ignored: a write to a
// line that has gone fails with EPIPE, which the host acts on.
#pragma once

namespace dravapp::door_signals {

struct Arrived {
  bool hang_up = false;
  bool terminate = false;
  bool interrupt = false;
  bool resize = false;
};

// Handlers in place; the previous ones kept for Uninstall.
void Install();
void Uninstall();
// The line has been given back at the end: a hang-up from now on (a board that takes the line
// back as soon as it closes) has nothing left to cut short, and is ignored while the program exits.
void IgnoreHangUp();
// The descriptor that is readable while a signal waits to be taken.
int WaitFd();
// The signals that arrived since the last call.
Arrived Take();
// Die by `signal` with its default action.
[[noreturn]] void DieBy(int signal);

}  // namespace dravapp::door_signals
