// The one way out of the program from deep inside it: Ctrl-Break, a run-time error, the idle
// limit, or a host that cannot show the program.
#pragma once

#include <cstdint>
#include <string>

namespace dravapp {

// Thrown where the program must end at once; caught where the program is run, which gives the
// terminal back and then shows `message`.
struct ProgramExit {
  enum class Kind : std::uint8_t {
    Break,         // Ctrl-Break: "^C" under the last screen, exit code 255
    RunTimeError,  // a file operation failed: its report under the last screen, its number the exit code
    Idle,          // no key or click for the idle limit: caught where the program leaves its menu, which
                   // then closes as Escape there would
    TimeUp,        // the time the program was given ran out (a door's caller's time on the board):
                   // closes as Idle does
    Refusal,       // the host cannot show the program (a terminal that draws its pictures wrong): no last
                   // screen, the reason on stderr, exit code 1
  };
  Kind kind;
  int exit_code;
  std::string message;
};

}  // namespace dravapp
