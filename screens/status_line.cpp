// StatusLine: ".: text :." centred on the 80-column row, on the current background.
#include "screens/status_line.h"

#include "platform/pc/console.h"

namespace dravapp {

void StatusLine(std::string_view text, int row) {
  const int column = (kColumns - static_cast<int>(text.size()) - 2) / 2;
  MoveCursor(column, row);
  SetForeground(DarkGrey);
  WriteText(".: ");
  SetForeground(White);
  WriteText(text);
  SetForeground(DarkGrey);
  WriteText(":.");
}

}  // namespace dravapp
