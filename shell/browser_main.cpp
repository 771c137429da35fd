// dravapp in a web page: picks the browser host and runs the program on it.
#include "platform/browser/browser_host.h"
#include "shell/program.h"

int main() {
  dravapp::BrowserHost host;
  const dravapp::ProgramResult result = dravapp::RunProgram(host);
  host.Finish(result.exit_code, result.message);
  return result.exit_code;
}
