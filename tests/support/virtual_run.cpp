/*
 * Drives the program or a piece of it on a scripted host, turning the exception that ends a script
 * into a plain result, and reads back inclusive column ranges.
 */
#include "support/virtual_run.h"

#include "platform/pc/pc.h"

namespace dravapp::testing {

VirtualRun RunVirtual(VirtualHost& host, std::optional<Millis> idle_limit) {
  VirtualRun run;
  try {
    run.result = RunProgram(host, idle_limit);
  } catch (const ScriptEnded&) {
    // The exception came before the assignment, so result keeps its initial value.
    run.ended_waiting = true;
  }
  return run;
}

bool RunPiece(VirtualHost& host, const std::function<void()>& body) {
  PowerOn(host);
  try {
    body();
  } catch (const ScriptEnded&) {
    return false;
  }
  return true;
}

std::string RowText(const TextPage& page, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(page.At(column, row).ch);
  return text;
}

int RowAttribute(const TextPage& page, int row, int first, int last) {
  // Read even when last is below first.
  const int attr = page.At(first, row).attr;
  for (int column = first; column <= last; ++column) {
    if (page.At(column, row).attr != attr) return -1;
  }
  return attr;
}

}  // namespace dravapp::testing
