// The start-up checks: the tty, the locale, the terminfo entry.
#include "platform/terminal/start_checks.h"

#include <cctype>
#include <clocale>
#include <cstdlib>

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

// The variable the character set comes from, as setlocale reads them, and the locale it names.
struct LocaleSource {
  std::string variable;
  std::string name;
};
LocaleSource CharacterSetSource() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return {variable, name};
  }
  return {"LANG", ""};
}

}  // namespace

std::optional<std::string> TakeUtf8Locale() {
  // Only the character set matters here: a missing locale for, say, LC_TIME is no reason to stop.
  if (std::setlocale(LC_ALL, "") == nullptr && std::setlocale(LC_CTYPE, "") == nullptr) {
    const LocaleSource source = CharacterSetSource();
    return "the locale " + source.name + " (" + source.variable + ") is not installed on this machine; " +
           "install it (on Debian: dpkg-reconfigure locales) or set " + source.variable + "=C.UTF-8";
  }
  const std::string chosen = std::setlocale(LC_CTYPE, nullptr);
  if (chosen == "C" || chosen == "POSIX") {
    // No character set chosen (ssh's ForceCommand, cron, small containers): UTF-8, as Python does.
    for (const char* utf8 : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
      if (std::setlocale(LC_CTYPE, utf8) != nullptr && IsUtf8(nl_langinfo(CODESET))) return std::nullopt;
    std::setlocale(LC_CTYPE, chosen.c_str());
    return "no UTF-8 locale is installed on this machine, not even C.UTF-8; install one (on Debian: the locales package)";
  }
  if (!IsUtf8(nl_langinfo(CODESET))) {
    const LocaleSource source = CharacterSetSource();
    return "the locale " + source.name + " (" + source.variable + ") has the character set " +
           nl_langinfo(CODESET) + ", not UTF-8; set " + source.variable + " to a UTF-8 locale such as C.UTF-8";
  }
  return std::nullopt;
}

bool IsXtermKin(std::string_view term) {
  for (std::string_view kin : {"xterm", "foot", "wezterm", "kitty", "alacritty", "ghostty", "contour"})
    if (term.substr(0, kin.size()) == kin) return true;
  return false;
}

std::optional<std::string> RefusalOf(const char* term, TerminalChoice& choice) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "stdin and stdout must be a terminal";
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (auto refusal = TakeUtf8Locale()) return refusal;
  constexpr const char* kStandIn = "xterm-256color";
  int status = 0;
  choice = TerminalChoice{term, {}};
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    if (!IsXtermKin(term) || setupterm(kStandIn, STDOUT_FILENO, &status) != OK)
      return std::string("the terminal type '") + term + "' (TERM) is unknown";
    choice = TerminalChoice{kStandIn, std::string("TERM '") + term + "' is unknown here; it ran as " + kStandIn};
  }
  const bool can_move = !terminfo::String("cup").empty();
  del_curterm(cur_term);
  if (!can_move) return std::string("the terminal type '") + term + "' (TERM) cannot move the cursor";
  return std::nullopt;
}

}  // namespace dravapp
