// The tty under the terminal host: waiting on it, reading it, asking its size.
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>

#include "platform/terminal/input_pump.h"
#include "platform/terminal/page_drawer.h"

namespace dravapp::tty {

// ppoll() (or pselect()) with `mask`, until input on stdin (when `input`), a signal or `wake` (none: no limit).
InputLink::Woke Wait(std::optional<InputLink::Clock::time_point> wake, const sigset_t* mask, bool input = true);
// read() from stdin: the bytes read, 0 when interrupted, none at the end of file or an error.
std::optional<std::size_t> Read(char* buffer, std::size_t size);
// Ctrl-C (and only it of the control keys) sent as SIGINT by the tty itself, for a program
// that no longer reads its input; the tty's queues are not flushed by it.
void InterruptOnCtrlC();
// The window's size, when the tty says.
std::optional<TerminalSize> WindowSize();

}  // namespace dravapp::tty
