// One whole run of the program on a host.
#pragma once

#include <optional>
#include <string>

#include "platform/pc/host.h"

namespace dravapp {

struct ProgramResult {
  int exit_code;
  std::string message;  // shown under the last screen: "^C", a run-time error report, or empty
};

// With `idle_limit`, no key or click for that long, at any screen, closes the program as Escape
// at the menu does (what is not finished is not written), with a message saying why.
ProgramResult RunProgram(Host& host, std::optional<Millis> idle_limit = std::nullopt);

// The message for a program closed by its idle limit.
std::string IdleMessage(Millis idle_limit);

}  // namespace dravapp
