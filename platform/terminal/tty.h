// The tty under the terminal host: waiting on it, reading it, asking its size.
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>

#include "platform/terminal/input_pump.h"
#include "platform/terminal/page_drawer.h"

namespace dravapp::tty {

// ppoll() on stdin with `mask`, until input, a signal or `wake` (none: no limit).
InputLink::Woke Wait(std::optional<InputLink::Clock::time_point> wake, const sigset_t* mask);
// read() from stdin: the bytes read, 0 when interrupted, none at the end of file or an error.
std::optional<std::size_t> Read(char* buffer, std::size_t size);
// The window's size, when the tty says.
std::optional<TerminalSize> WindowSize();

}  // namespace dravapp::tty
