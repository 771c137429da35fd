// The command line: a table of options, the help and the version texts.
#include "shell/command_line.h"

#include <cstddef>
#include <cstdio>
#include <optional>

namespace dravapp {
namespace {

// Turns the arguments into one CommandLine and builds the texts shown for help, version and usage
// errors. ParseCommandLine looks each option up in a table whose member pointers say which field
// to fill, so the loop names no single option except through the fields it checks. Reading stops
// early at an action option or an error; otherwise the loop runs to the end, and only then are
// combinations and numbers checked, so options may come in either order. Errors come back as a
// CommandLine with the UsageError action and a message, which UsageErrorText later words for the
// user.
struct OptionSpec {
  std::string_view long_name;  // without its "--"
  char short_name;             // 0: none
  CommandAction action;        // Run: the option sets something and the reading goes on
  std::string CommandLine::*value = nullptr;  // where the option's value goes, for one that takes one
  bool CommandLine::*flag = nullptr;          // what a switch turns on
};

// An entry with a value pointer consumes an argument, one with a flag pointer is a switch, and one
// with neither ends the reading with its action. A Run entry therefore needs one of the two
// pointers. The fields are filled by position, so a switch writes nullptr for the value before its
// flag.
constexpr OptionSpec kOptions[] = {
    {"help", 'h', CommandAction::ShowHelp},
    {"version", 'V', CommandAction::ShowVersion},
    {"folder", 0, CommandAction::Run, &CommandLine::folder},
    {"list", 0, CommandAction::Run, nullptr, &CommandLine::list},
    {"json", 0, CommandAction::Run, nullptr, &CommandLine::json},
    {"collect", 0, CommandAction::Run, &CommandLine::collect},
    {"idle-timeout", 0, CommandAction::Run, &CommandLine::idle_timeout},
    {"door", 0, CommandAction::Run, &CommandLine::door},
    {"door-connect", 0, CommandAction::Run, &CommandLine::door_connect},
};

// This text is kept by hand and not built from kOptions, so a new option or a changed limit has to
// be entered here as well.
constexpr std::string_view kHelp =
    "Usage: dravapp [OPTION]\n"
    "  or:  dravapp --list [--json] [DIR]\n"
    "  or:  dravapp --door DROPFILE [--door-connect PORT] [OPTION]\n"
    "  or:  dravapp --collect DEST [DIR]\n"
    "Apply to the art group dravlens tovask: pick what you apply as on the menu,\n"
    "fill in the form over the group's ANSI art, and your application is written\n"
    "to a file.\n"
    "\n"
    "Options:\n"
    "      --folder DIR  write the applications into the folder DIR instead of\n"
    "                    the current folder; refused at start when it has no room\n"
    "                    left for one more application\n"
    "      --list [DIR]  list the applications in DIR (or --folder's, or the\n"
    "                    current folder): file, handle, kind, when written,\n"
    "                    how many applications the file holds, size\n"
    "      --json        with --list: as JSON, each application's text in UTF-8\n"
    "      --collect DEST [DIR]\n"
    "                    move every application file of DIR (or --folder's, or the\n"
    "                    current folder) into the folder DEST, each one whole while\n"
    "                    applicants may be saving: one saved meanwhile is in the\n"
    "                    moved file or in a new one; a name DEST holds is not\n"
    "                    replaced (NAME.2.APP, ... instead)\n"
    "      --idle-timeout MINUTES\n"
    "                    close, as Escape at the menu does, after MINUTES with no\n"
    "                    key pressed or click, at any screen; an unfinished form\n"
    "                    is not saved (default: never)\n"
    "      --door DROPFILE\n"
    "                    run as a bulletin board's door for the caller that\n"
    "                    DROPFILE (DOOR32.SYS or DOOR.SYS, or a folder holding\n"
    "                    one) names: drawn in code page 437 for a BBS terminal,\n"
    "                    on stdin and stdout or the telnet socket the drop file\n"
    "                    hands over; closes a minute before the caller's time\n"
    "                    runs out\n"
    "      --door-connect PORT\n"
    "                    with --door: the caller's line is a connection to the\n"
    "                    board on 127.0.0.1 port PORT\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Keys:\n"
    "  menu      Left and Right move, Enter opens the form, Escape leaves\n"
    "  field     Enter or a left click accepts the answer, Escape or a right click\n"
    "            keeps it as it was; Left, Right, Home and End move the cursor;\n"
    "            Insert switches insert and overwrite; Delete and Backspace delete;\n"
    "            Alt+D or Ctrl-Y empties the field\n"
    "  prompt    any key goes back to the title screen\n"
    "  anywhere  Ctrl-C breaks off (exit code 255)\n"
    "\n"
    "The application goes to the current folder (or --folder's) as HANDLE.APP,\n"
    "the first eight characters of the handle with .APP added; applying again\n"
    "under the same handle adds to the end of that file. It is code page 437\n"
    "text, CR LF lines.\n"
    "\n"
    "Environment:\n"
    "  TERM                    the terminal type; 80x25 or more is needed\n"
    "  LC_ALL, LC_CTYPE, LANG  the locale: a UTF-8 one, or none, C or POSIX,\n"
    "                          which run in UTF-8; any other is refused\n"
    "  NO_COLOR                when set and not empty: monochrome\n"
    "\n"
    "Exit status: 0 when done, 255 after Ctrl-C, the DOS error number when the\n"
    "file cannot be written, 1 when the terminal, the drop file or the folder\n"
    "cannot be used, 2 for a wrong command line. See dravapp(1) for more.\n";

// Matches the whole name; abbreviations such as "--fold" are not found. The pointer leads into the
// constant table, so it stays valid for the whole run.
const OptionSpec* LongOption(std::string_view name) {
  for (const OptionSpec& option : kOptions)
    if (option.long_name == name) return &option;
  return nullptr;
}

// Entries without a short form hold 0, which is skipped so that a zero character cannot match
// them.
const OptionSpec* ShortOption(char name) {
  for (const OptionSpec& option : kOptions)
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

// Starts from a fresh CommandLine, so whatever earlier options had set is dropped: after "--folder
// X --help" the result has ShowHelp and an empty folder.
CommandLine Decided(CommandAction action, std::string error = {}) {
  CommandLine command;
  command.action = action;
  command.error = std::move(error);
  return command;
}

CommandLine UsageError(std::string error) { return Decided(CommandAction::UsageError, std::move(error)); }

}  // namespace

// Two stages: the loop stores what was given, then the checks below it reject combinations and
// convert numbers. The first failing check gives the message, so their order decides which of
// several mistakes is reported.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command;
  bool options_ended = false;
  std::optional<std::string_view> operand;  // the folder to list: an argument after --list
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only the first "--" is a marker. A later one falls through to the operand branch and would
    // name a folder called "--".
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" and an empty argument count as operands too, being shorter than two characters.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      // An operand is accepted only once --list or --collect has been read: "--list art" works,
      // while "art --list" is refused at "art".
      if (!command.list && command.collect.empty())
        return UsageError("unexpected argument " + QuotedArgument(argument) + "; dravapp takes no arguments");
      if (operand)
        return UsageError("unexpected argument " + QuotedArgument(argument) + (command.list ? "; --list takes one folder" : "; --collect takes one folder to collect from"));
      operand = argument;
      continue;
    }

    const OptionSpec* option = nullptr;
    std::string_view name;
    std::optional<std::string_view> value;
    if (argument.starts_with("--")) {
      name = argument.substr(2);
      // Splits at the first equals sign, so "--folder=a=b" gives the name "folder" and the value
      // "a=b".
      if (const auto equals = name.find('='); equals != std::string_view::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      option = LongOption(name);
    } else if (argument.size() == 2) {
      // Short options are not bundled: "-hV" has three characters, leaves the pointer null and is
      // reported as unknown.
      option = ShortOption(argument[1]);
    }
    if (!option) return UsageError("unknown option " + QuotedArgument(argument));
    if (!option->value) {
      if (value) return UsageError("option '--" + std::string(name) + "' takes no value");
      if (option->flag) {
        command.*(option->flag) = true;
        continue;
      }
      // Later arguments stay unread, so "--help --bogus" shows the help and "--bogus --help" is an
      // error.
      return Decided(option->action);
    }
    // Without an equals sign the next argument is the value whatever it looks like, even "--list";
    // the increment keeps the loop from reading it a second time.
    if (!value && i + 1 < arguments.size()) value = arguments[++i];
    // Refusing empty values lets the rest of the code take an empty string in these fields to mean
    // that the option was not given.
    if (!value || value->empty()) return UsageError("option '--" + std::string(option->long_name) + "' needs a value");
    // Copies the text, so the result does not depend on the lifetime of the arguments, and a
    // repeated option overwrites the earlier value.
    command.*(option->value) = std::string(*value);
  }
  if (command.json && !command.list) return UsageError("option '--json' goes with '--list'");
  if (!command.door_connect.empty() && command.door.empty())
    return UsageError("option '--door-connect' goes with '--door'");
  if (!command.door.empty() && command.list) return UsageError("option '--door' does not go with '--list'");
  if (!command.door_connect.empty()) {
    const std::string& given = command.door_connect;
    // The length limit comes before the conversion because std::stoi throws on numbers too large
    // for int. Five digits reach at most 99999, which the range test then cuts to 65535; anything
    // with a sign or a letter becomes port 0 and is refused there.
    const bool digits = given.size() <= 5 && given.find_first_not_of("0123456789") == std::string::npos;
    const int port = digits ? std::stoi(given) : 0;
    if (port < 1 || port > 65535)
      return UsageError("option '--door-connect' needs a port number from 1 to 65535, not " + QuotedArgument(given));
    command.door_port = port;
  }
  if (!command.door.empty() && !command.collect.empty()) return UsageError("option '--door' does not go with '--collect'");
  if (command.list && !command.collect.empty()) return UsageError("options '--list' and '--collect' go one at a time");
  if (!command.collect.empty()) {
    if (operand && operand->empty()) return UsageError("the folder to collect from is an empty name");
    command.action = CommandAction::Collect;
    // The operand wins over --folder, and the current folder is the last resort.
    command.list_folder = operand ? std::string(*operand) : !command.folder.empty() ? command.folder : ".";
  }
  if (command.list) {
    if (operand && operand->empty()) return UsageError("the folder to list is an empty name");
    command.action = CommandAction::List;
    command.list_folder = operand ? std::string(*operand) : !command.folder.empty() ? command.folder : ".";
  }
  if (!command.idle_timeout.empty()) {
    const std::string& given = command.idle_timeout;
    int minutes = 0;
    // Nine digits give at most 999999999, which fits a 32-bit int, so std::stoi cannot overflow
    // here. Leading zeros are accepted: "015" is 15 minutes.
    const bool digits = given.size() <= 9 && given.find_first_not_of("0123456789") == std::string::npos;
    if (digits) minutes = std::stoi(given);
    if (!digits || minutes < 1 || minutes > kLongestIdleTimeoutMinutes)
      return UsageError("option '--idle-timeout' needs a whole number of minutes from 1 to " +
                        std::to_string(kLongestIdleTimeoutMinutes) + ", not " + QuotedArgument(given));
    command.idle_timeout_minutes = minutes;
  }
  return command;
}

std::string QuotedArgument(std::string_view argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and pass
    // for control characters, which would break up UTF-8 names.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Room for the backslash, the x, two digits and the closing null.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string HelpText() { return std::string(kHelp); }

// The literals are joined by the compiler, so DRAVAPP_VERSION has to be defined as a string
// literal.
std::string VersionText() { return "dravapp " DRAVAPP_VERSION "\n"; }

std::string UsageErrorText(const CommandLine& command) {
  return "dravapp: " + command.error + "\nTry 'dravapp --help' for more information.\n";
}

}  // namespace dravapp
