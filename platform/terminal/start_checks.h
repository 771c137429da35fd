// Whether the program can take the terminal it was started in, checked before anything is
// sent to it.
#pragma once

#include <optional>
#include <string>

namespace dravapp {

// Why the terminal cannot be used (a one-line reason), or nothing when it can: stdin and stdout
// must be a terminal, `term` (TERM) known to terminfo and able to move the cursor, and the
// locale's character set UTF-8 (see TakeUtf8Locale).
std::optional<std::string> RefusalOf(const char* term);

// Sets the program's character set from the environment. No locale, C or POSIX (none chosen)
// is taken as UTF-8; a locale that is not installed, or names another character set, is
// refused with what to do about it.
std::optional<std::string> TakeUtf8Locale();

}  // namespace dravapp
