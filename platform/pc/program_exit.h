// The one way out of the program from deep inside it: Ctrl-Break and run-time errors.
#pragma once

#include <string>

namespace dravapp {

// Thrown where the program must end at once; caught where the program is run, which gives the
// terminal back and then shows `message` under the last screen.
struct ProgramExit {
  int exit_code;
  std::string message;
};

// Thrown out of a wait for a key when nobody has pressed one or clicked for the idle limit;
// caught where the program leaves its menu, which then closes as Escape there would.
struct IdleTimeout {};

}  // namespace dravapp
