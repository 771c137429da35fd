// The run-time error report, in the format DOS programs of the time printed it.
#include "platform/dos/runtime_error.h"

#include <cstdio>

#include "platform/pc/program_exit.h"

namespace dravapp {

std::string RunTimeErrorReport(int error, CodeAddress at) {
  char report[48];
  std::snprintf(report, sizeof report, "Runtime error %d at %04X:%04X.", error, at.segment, at.offset);
  return report;
}

void RunTimeError(int error, CodeAddress at) { throw ProgramExit{ProgramExit::Kind::RunTimeError, error, RunTimeErrorReport(error, at)}; }

}  // namespace dravapp
