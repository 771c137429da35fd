// Whether the program can take the terminal it was started in, checked before anything is
// sent to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

// The terminfo entry the host uses, and what to tell the user about it at exit.
struct TerminalChoice {
  std::string term;
  std::string note;  // empty, or one line for stderr
};

// Why the terminal cannot be used (a one-line reason), or nothing when it can, with `choice`
// filled in: stdin and stdout must be a terminal, `term` (TERM) known to terminfo and able to
// move the cursor, and the locale's character set UTF-8 (see TakeUtf8Locale). A terminal of
// the xterm family whose entry this machine lacks (kitty, foot, WezTerm, Ghostty over ssh) is
// driven as xterm-256color.
std::optional<std::string> RefusalOf(const char* term, TerminalChoice& choice);

// Whether `term` names a terminal that speaks xterm's language.
bool IsXtermKin(std::string_view term);

// Sets the program's character set from the environment. No locale, C or POSIX (none chosen)
// is taken as UTF-8; a locale that is not installed, or names another character set, is
// refused with what to do about it.
std::optional<std::string> TakeUtf8Locale();

}  // namespace dravapp
