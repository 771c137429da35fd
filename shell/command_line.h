// The command line: what the user asked for before the program starts on the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dravapp {

enum class CommandAction { Run, ShowHelp, ShowVersion, UsageError, List, Collect };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string error;   // with UsageError: what was wrong, one line without its ending
  std::string folder;  // --folder: where the applications go; empty: the current folder
  bool list = false;   // --list: show what the folder holds instead of running
  bool json = false;   // --json, with --list: as JSON
  std::string list_folder;  // with List: the folder to list ("." for the current one); with Collect, to collect from
  std::string collect;      // --collect: the folder to move the applications into
  std::string idle_timeout;      // --idle-timeout as given
  int idle_timeout_minutes = 0;  // --idle-timeout: close after so long without a key; 0: never
  std::string door;          // --door: run as a bulletin board's door with this drop file (or its folder)
  std::string door_connect;  // --door-connect as given
  int door_port = 0;         // --door-connect: the caller's line is a connection to 127.0.0.1 on this port
};

// The longest idle timeout taken: a week.
inline constexpr int kLongestIdleTimeoutMinutes = 7 * 24 * 60;

// The arguments after the program's name, read in order: the first that decides (a help or
// version option, an unknown option, an argument the program does not take) decides. A
// --folder given more than once: the last one holds. With --list, one argument may name the
// folder to list (else --folder's, else the current one); so may one after --collect DEST name
// the folder to collect from.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();     // for stdout, ending in a new line
std::string VersionText();  // "dravapp VERSION", one line
std::string UsageErrorText(const CommandLine& command);  // for stderr, with the pointer to --help
// An argument in quotes as it can safely be shown on a terminal: control characters as \xNN.
std::string QuotedArgument(std::string_view argument);

inline constexpr int kUsageErrorExitCode = 2;

}  // namespace dravapp
