// The tty's mode while the program draws on it, the terminal host's and the door's alike.
#pragma once

#include <termios.h>

namespace dravapp {

// `mode` with bytes as they are typed, no echo, no signals from keys (Ctrl-C is read as
// Ctrl-Break), no translation of CR or of line feeds on output.
termios RawMode(termios mode);

}  // namespace dravapp
