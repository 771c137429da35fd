// The command line: what the user asked for before the program starts on the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dravapp {

enum class CommandAction { Run, ShowHelp, ShowVersion, UsageError };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string error;   // with UsageError: what was wrong, one line without its ending
  std::string folder;  // --folder: where the applications go; empty: the current folder
};

// The arguments after the program's name, read in order: the first that decides (a help or
// version option, an unknown option, an argument the program does not take) decides. A
// --folder given more than once: the last one holds.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();     // for stdout, ending in a new line
std::string VersionText();  // "dravapp VERSION", one line
std::string UsageErrorText(const CommandLine& command);  // for stderr, with the pointer to --help
// An argument in quotes as it can safely be shown on a terminal: control characters as \xNN.
std::string QuotedArgument(std::string_view argument);

inline constexpr int kUsageErrorExitCode = 2;

}  // namespace dravapp
