// The run-time error report, in the format DOS programs of the time printed it.
#include "platform/dos/runtime_error.h"

#include "platform/pc/hex.h"
#include "platform/pc/program_exit.h"

namespace dravapp {

std::string RunTimeErrorReport(int error, CodeAddress at) {
  return "Runtime error " + std::to_string(error) + " at " + Hex(at.segment, 4) + ":" + Hex(at.offset, 4) + ".";
}

void RunTimeError(int error, CodeAddress at) { throw ProgramExit{ProgramExit::Kind::RunTimeError, error, RunTimeErrorReport(error, at)}; }

}  // namespace dravapp
