// One whole run of the program on a host.
#pragma once

#include <string>

#include "platform/pc/host.h"

namespace dravapp {

struct ProgramResult {
  int exit_code;
  std::string message;  // shown under the last screen: "^C", a run-time error report, or empty
};

ProgramResult RunProgram(Host& host);

}  // namespace dravapp
