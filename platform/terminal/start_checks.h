// Whether the program can take the terminal it was started in, checked before anything is
// sent to it.
#pragma once

#include <optional>
#include <string>

namespace dravapp {

// Why the terminal cannot be used (a one-line reason), or nothing when it can: stdin and stdout
// must be a terminal, `term` (TERM) known to terminfo and able to move the cursor, and the
// locale's character set UTF-8. Sets the program's locale from the environment.
std::optional<std::string> RefusalOf(const char* term);

}  // namespace dravapp
