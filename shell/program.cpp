// The program run: start-up, title, menu, closing screen.
#include "shell/program.h"

#include "applications/forms.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc.h"
#include "platform/pc/program_exit.h"
#include "screens/cursor_shape.h"
#include "screens/show_screen.h"
#include "shell/menu.h"

namespace dravapp {

namespace {

void Run() {
  DetectScreenRows();
  StartForms();
  SetCursor(CursorShape::Hidden);
  ShowScreen(TitleScreen, RevealRising);
  selected_kind = ApplicantKind::AnsiArtist;
  MainMenu();
  LeaveKeysUnread();
  ShowScreen(ClosingScreen, RevealDropping);
  SetCursor(CursorShape::Underline);
  MoveCursor(1, kRows);
}

}  // namespace

ProgramResult RunProgram(Host& host) {
  PowerOn(host);
  ProgramResult result{0, {}};
  try {
    Run();
  } catch (const ProgramExit& exit) {
    result = ProgramResult{exit.exit_code, exit.message};
  }
  Pc& pc = ThePc();
  host.Present(pc.page, pc.cursor);
  return result;
}

}  // namespace dravapp
