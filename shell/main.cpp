// dravapp: reads the command line, picks the host and runs the program in the user's terminal.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "applications/application_file.h"
#include "applications/forms.h"
#include "platform/dos/collect.h"
#include "platform/dos/folder.h"
#include "platform/dos/folder_entries.h"
#include "platform/door/door_host.h"
#include "platform/door/drop_file.h"
#include "platform/terminal/terminal_host.h"
#include "shell/command_line.h"
#include "shell/inbox_listing.h"
#include "shell/program.h"

namespace {

// Help, version and listings go to stdout; a stdout that cannot take them (a full disk, a closed pipe)
// is a failure, not a silent success.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dravapp: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

int List(const dravapp::CommandLine& command) {
  std::vector<dravapp::FolderEntry> entries;
  const std::string wrong = dravapp::ReadFolderEntries(command.list_folder, entries);
  if (!wrong.empty()) {
    std::fprintf(stderr, "dravapp: the folder %s cannot be listed: %s\n",
                 dravapp::QuotedArgument(command.list_folder).c_str(), wrong.c_str());
    return 1;
  }
  const auto format = command.json ? dravapp::ListingFormat::Json : dravapp::ListingFormat::Table;
  // Written as it is read: the JSON of a large inbox is as large as its files.
  bool written = true;
  dravapp::WriteListing(command.list_folder, entries, format, [&](std::string_view text) {
    if (written && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) written = false;
  });
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dravapp: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// A minute before the caller's time on the board runs out the program closes, so the closing
// screen is seen before the board takes the line back.
constexpr std::chrono::minutes kTimeKeptForTheBoard{1};

int RunOn(dravapp::Host& host, const dravapp::CommandLine& command, std::optional<dravapp::Millis> time_limit,
          const std::function<void(const std::string&)>& finish) {
  std::optional<dravapp::Millis> idle_limit;
  if (command.idle_timeout_minutes > 0) idle_limit = std::chrono::minutes(command.idle_timeout_minutes);
  const dravapp::ProgramResult result = dravapp::RunProgram(host, idle_limit, time_limit);
  finish(result.message);
  // Told once the terminal is given back, so that nothing is written over the screen.
  for (const std::string& notice : dravapp::TakeFileNotices()) std::fprintf(stderr, "%s\n", notice.c_str());
  return result.exit_code;
}

// Each file moved is said on stdout, each one left behind (and why) on stderr.
int Collect(const dravapp::CommandLine& command) {
  std::vector<dravapp::CollectedFile> moved;
  const std::string wrong = dravapp::CollectApplications(command.list_folder, command.collect, moved);
  if (!wrong.empty()) {
    std::fprintf(stderr, "dravapp: cannot collect from %s into %s: %s\n", dravapp::QuotedArgument(command.list_folder).c_str(),
                 dravapp::QuotedArgument(command.collect).c_str(), wrong.c_str());
    return 1;
  }
  std::string said;
  int status = 0;
  for (const dravapp::CollectedFile& file : moved) {
    const std::string name = dravapp::VisibleName(file.name);
    if (!file.error.empty()) {
      std::fprintf(stderr, "dravapp: %s: %s\n", name.c_str(), file.error.c_str());
      status = 1;
    }
    if (file.collected_as.empty()) continue;
    said += "collected " + name;
    if (file.collected_as != file.name) said += " as " + dravapp::VisibleName(file.collected_as);
    said += "\n";
  }
  if (moved.empty()) said = "nothing to collect\n";
  const int printed = Print(said);
  return status != 0 ? status : printed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const dravapp::CommandLine command = dravapp::ParseCommandLine(arguments);
  switch (command.action) {
    case dravapp::CommandAction::ShowHelp:
      return Print(dravapp::HelpText());
    case dravapp::CommandAction::ShowVersion:
      return Print(dravapp::VersionText());
    case dravapp::CommandAction::UsageError:
      std::fputs(dravapp::UsageErrorText(command).c_str(), stderr);
      return dravapp::kUsageErrorExitCode;
    case dravapp::CommandAction::List:
      return List(command);
    case dravapp::CommandAction::Collect:
      return Collect(command);
    case dravapp::CommandAction::Run:
      break;
  }
  // The drop file first: one that cannot be used ends the door before anything is drawn.
  std::optional<dravapp::DropFile> drop;
  if (!command.door.empty()) {
    std::string wrong;
    drop = dravapp::ReadDropFile(command.door, wrong);
    if (!drop) {
      std::fprintf(stderr, "dravapp: %s\n", wrong.c_str());
      return 1;
    }
  }
  if (!command.folder.empty()) {
    const std::string wrong = dravapp::EnterFolder(command.folder);
    if (!wrong.empty()) {
      std::fprintf(stderr, "dravapp: the folder %s %s\n", dravapp::QuotedArgument(command.folder).c_str(), wrong.c_str());
      return 1;
    }
    // A shared inbox that filled up would take a whole form from the applicant and then refuse
    // it with error 101: the room for the longest application is asked for before the first key.
    if (const auto room = dravapp::CurrentFolderRoom()) {
      const std::string short_of = dravapp::RoomShortfall(*room, dravapp::LongestApplicationBytes());
      if (!short_of.empty()) {
        std::fprintf(stderr, "dravapp: the folder %s %s\n", dravapp::QuotedArgument(command.folder).c_str(), short_of.c_str());
        return 1;
      }
    }
  }

  std::string error;
  if (drop) {
    dravapp::DoorLine line;
    if (command.door_port != 0) {
      line.kind = dravapp::DoorLine::Kind::Connect;
      line.port = command.door_port;
    } else if (drop->socket >= 0) {
      line.kind = dravapp::DoorLine::Kind::Telnet;
      line.socket = drop->socket;
    }
    line.rows = drop->screen_rows;
    std::unique_ptr<dravapp::DoorHost> host = dravapp::DoorHost::Open(line, error);
    if (!host) {
      std::fprintf(stderr, "dravapp: %s\n", error.c_str());
      return 1;
    }
    std::optional<dravapp::Millis> time_limit;
    if (drop->minutes_left)
      time_limit = std::max(dravapp::Millis{0}, dravapp::Millis(std::chrono::minutes(*drop->minutes_left) - kTimeKeptForTheBoard));
    return RunOn(*host, command, time_limit, [&host](const std::string& message) { host->Finish(message); });
  }
  std::unique_ptr<dravapp::TerminalHost> host = dravapp::TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "dravapp: %s\n", error.c_str());
    return 1;
  }
  return RunOn(*host, command, std::nullopt, [&host](const std::string& message) { host->Finish(message); });
}
