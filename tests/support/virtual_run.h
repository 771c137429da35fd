// Running the program, or one piece of it, on the virtual host, and reading what it showed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/pc/text_page.h"
#include "platform/virtual/virtual_host.h"
#include "shell/program.h"

namespace dravapp::testing {

struct VirtualRun {
  ProgramResult result{0, {}};
  bool ended_waiting = false;  // the script ran out while the program waited for input
};

// The whole program, from start-up, on `host`, with the idle limit the command line may give.
VirtualRun RunVirtual(VirtualHost& host, std::optional<Millis> idle_limit = std::nullopt);

// A piece of the program on a freshly powered-on machine: true when `body` returned, false when
// the script ran out first. A ProgramExit escapes to the caller.
bool RunPiece(VirtualHost& host, const std::function<void()>& body);

// Characters of `row` from `first` to `last` column, as code page 437 bytes.
std::string RowText(const TextPage& page, int row, int first = 1, int last = kColumns);
// The attribute of every cell in the range, or -1 when they differ.
int RowAttribute(const TextPage& page, int row, int first, int last);

}  // namespace dravapp::testing
