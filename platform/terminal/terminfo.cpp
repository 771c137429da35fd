// terminfo through ncurses' tinfo.
#include "platform/terminal/terminfo.h"

#include <cstring>

// Last: term.h defines a macro for every terminfo capability name.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dravapp::terminfo {

std::string String(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

}  // namespace dravapp::terminfo
