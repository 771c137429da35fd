// The PC mouse driver's pointer, emulated from xterm mouse reports in 8-pixel cells.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc/input.h"
#include "platform/terminal/input_parser.h"

namespace dravapp {

// Buttons and motion (1000, 1002, 1003) in SGR form (1006), and the window's focus (1004): a
// button let go outside the window (qterminal's own menu takes a right click's release) is
// never reported, so losing the focus lets every button go. Off again in the reverse order.
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?1004h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Whether the mouse is asked of the terminal `term`: one that reports it the xterm way
// (`has_kmous`: its terminfo entry has a mouse key), unless the program runs inside GNU screen
// (`inside_screen`: STY is set), which holds back every Escape while mouse reporting is on.
bool ReportsMouse(std::string_view term, bool has_kmous, bool inside_screen);

// The terminal pointer moves the PC pointer relatively: the first report only marks where the
// terminal pointer is, and every later one moves the PC pointer by as many 8-pixel cells as the
// terminal pointer moved. So the driver's own placing of its pointer is kept.
class PointerTracker {
 public:
  void Apply(const MouseReport& report, PcInput& input);
  // The window lost the focus: every button is up. True when one was held.
  static bool LetGo(PcInput& input);
  // Whether `report` is on another cell than the last one: it moves the PC pointer.
  bool Moves(const MouseReport& report) const {
    return last_ && (report.column != last_->column || report.row != last_->row);
  }

 private:
  struct CellPosition {
    int column;
    int row;
  };
  std::optional<CellPosition> last_;
};

}  // namespace dravapp
