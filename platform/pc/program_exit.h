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

}  // namespace dravapp
