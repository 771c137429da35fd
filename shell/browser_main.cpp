// dravapp in a web page: picks the browser host and runs the program on it, and reads saved
// files back for the page.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "platform/browser/browser_host.h"
#include "shell/inbox_listing.h"
#include "shell/program.h"

// What a saved file holds, for the page's mail link: see SavedFileJson. The text lives until
// the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dravapp_read_saved_file(const char* bytes, int size) {
  static std::string json;
  json = dravapp::SavedFileJson(std::string_view(bytes, static_cast<std::size_t>(size)));
  return json.c_str();
}

int main() {
  dravapp::BrowserHost host;
  const dravapp::ProgramResult result = dravapp::RunProgram(host);
  host.Finish(result.exit_code, result.message);
  return result.exit_code;
}
