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
// With `time_limit`, the program closes so, keys or none, at the first wait for a key once that
// long has passed (a door's caller's time on the board).
ProgramResult RunProgram(Host& host, std::optional<Millis> idle_limit = std::nullopt,
                         std::optional<Millis> time_limit = std::nullopt);

// The message for a program closed by its idle limit.
std::string IdleMessage(Millis idle_limit);
// The message for a program closed by its time limit.
inline constexpr const char* kTimeUpMessage = "dravapp: closed, as the caller's time on the board runs out";

}  // namespace dravapp
