// Signals while the terminal is the program's. Crash signals give the terminal back at once
// with async-signal-safe writes and die by the same signal; the others are held blocked and
// taken only while the host waits for input, where it acts on them between two screen updates.
#pragma once

#include <csignal>
#include <string_view>

#include <termios.h>

namespace dravapp::terminal_signals {

struct Arrived {
  bool interrupt = false;  // SIGINT from outside: Ctrl-Break
  int ending = 0;          // SIGTERM or SIGHUP: give the terminal back and die by it
  bool resize = false;     // SIGWINCH
  bool suspend = false;    // SIGTSTP
};

// Before the terminal is touched: handlers in place (so ncurses installs none of its own),
// the deferred signals blocked.
void Install();
// From now on a crash writes `restore` to the terminal and puts `shell_mode` back.
void Arm(std::string_view restore, const termios& shell_mode);
// What a crash would write now: CAN (ending any sequence a crash cuts off), then `restore`
// whole; empty when disarmed.
std::string_view Armed();
// The terminal has been given back: a crash has nothing more to restore.
void Disarm();
// The mask to wait with (ppoll, pselect): the program's own mask with the deferred signals let through.
const sigset_t* WaitMask();
// The deferred signals that arrived since the last call.
Arrived Take();
// Stop the process as SIGTSTP would, and return once it is continued.
void StopHere();
// Handlers and mask as the program had them before Install.
void Uninstall();
// Die by `signal` with its default action, the terminal already given back.
[[noreturn]] void DieBy(int signal);

}  // namespace dravapp::terminal_signals
