// The crash restore: a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT) gives
// the caller's terminal back at once, with async-signal-safe writes, and the program dies by
// the same signal; an exit that skips the host's own give-back runs it too. Shared by the
// terminal host and the door, each with its own line.
#pragma once

#include <string_view>

#include <termios.h>

namespace dravapp::crash_restore {

// The crash handlers in place, and the restore registered with atexit once.
void Install();
// From now on a crash writes `restore` to `out_fd` and, where `tty_fd` is not -1, puts `mode`
// back on it.
void Arm(std::string_view restore, int out_fd, int tty_fd, const termios& mode);
// What a crash would write now: CAN (ending any sequence a crash cuts off), then `restore`
// whole; empty when disarmed.
std::string_view Armed();
// The terminal has been given back (or has gone): a crash has nothing more to restore.
void Disarm();
// The crash handlers as the program had them before Install.
void Uninstall();

}  // namespace dravapp::crash_restore
