// The PC mouse driver's pointer, emulated from xterm mouse reports in 8-pixel cells.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc/input.h"
#include "platform/terminal/input_parser.h"

namespace dravapp {

// Buttons and motion (1000, 1002, 1003) in SGR form (1006); off again in the reverse order.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Whether the terminal `term` reports the mouse the xterm way; `has_kmous`: its terminfo
// entry has a mouse key.
bool ReportsMouse(std::string_view term, bool has_kmous);

// The terminal pointer moves the PC pointer relatively: the first report only marks where the
// terminal pointer is, and every later one moves the PC pointer by as many 8-pixel cells as the
// terminal pointer moved. So the driver's own placing of its pointer is kept.
class PointerTracker {
 public:
  void Apply(const MouseReport& report, PcInput& input);

 private:
  struct CellPosition {
    int column;
    int row;
  };
  std::optional<CellPosition> last_;
};

}  // namespace dravapp
