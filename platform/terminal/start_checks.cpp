// The start-up checks: the tty, the locale, the terminfo entry.
#include "platform/terminal/start_checks.h"

#include <cctype>
#include <clocale>

#include <langinfo.h>
#include <unistd.h>

#include "platform/terminal/terminfo.h"

// Last: term.h defines a macro for every terminfo capability name.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dravapp {

namespace {

bool IsUtf8(const char* codeset) {
  std::string name;
  for (const char* p = codeset; p && *p; ++p)
    if (*p != '-' && *p != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return name == "UTF8";
}

}  // namespace

std::optional<std::string> RefusalOf(const char* term) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "stdin and stdout must be a terminal";
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (std::setlocale(LC_ALL, "") == nullptr || !IsUtf8(nl_langinfo(CODESET)))
    return std::string("the locale's character set is ") + nl_langinfo(CODESET) +
           ", not UTF-8; set LANG to a UTF-8 locale such as C.UTF-8";
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK)
    return std::string("the terminal type '") + term + "' (TERM) is unknown";
  const bool can_move = !terminfo::String("cup").empty();
  del_curterm(cur_term);
  if (!can_move) return std::string("the terminal type '") + term + "' (TERM) cannot move the cursor";
  return std::nullopt;
}

}  // namespace dravapp
