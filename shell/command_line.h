// The command line: what the user asked for before the program starts on the terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dravapp {

enum class CommandAction { Run, ShowHelp, ShowVersion, UsageError };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string error;  // with UsageError: what was wrong, one line without its ending
};

// The arguments after the program's name, read in order: the first that decides (a help or
// version option, an unknown option, an argument the program does not take) decides.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();     // for stdout, ending in a new line
std::string VersionText();  // "dravapp VERSION", one line
std::string UsageErrorText(const CommandLine& command);  // for stderr, with the pointer to --help

inline constexpr int kUsageErrorExitCode = 2;

}  // namespace dravapp
