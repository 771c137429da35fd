// dravapp: picks the host and runs the program in the user's terminal.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal/terminal_host.h"
#include "shell/program.h"

int main() {
  std::string error;
  std::unique_ptr<dravapp::TerminalHost> host = dravapp::TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "dravapp: %s\n", error.c_str());
    return 1;
  }
  const dravapp::ProgramResult result = dravapp::RunProgram(*host);
  host->Finish(result.message);
  return result.exit_code;
}
