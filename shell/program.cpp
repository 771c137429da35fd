// The program run: start-up, title, menu, closing screen.
#include "shell/program.h"

#include <chrono>
#include <string>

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

// The program from start to close; the message it leaves, if any.
std::string Run(std::optional<Millis> idle_limit, std::optional<Millis> time_limit) {
  DetectScreenRows();
  StartForms();
  SetCursor(CursorShape::Hidden);
  if (idle_limit) SetIdleLimit(*idle_limit);
  if (time_limit) SetClosingTime(*time_limit);
  ShowScreen(TitleScreen, RevealRising);
  selected_kind = ApplicantKind::AnsiArtist;
  std::string message;
  try {
    MainMenu();
  } catch (const ProgramExit& exit) {
    if (exit.kind != ProgramExit::Kind::Idle && exit.kind != ProgramExit::Kind::TimeUp) throw;
    // Wherever it waited (the menu, a field, the key prompt), the program closes as from the
    // menu; a form left part way has written nothing.
    message = exit.kind == ProgramExit::Kind::TimeUp ? std::string(kTimeUpMessage) : IdleMessage(*idle_limit);
  }
  LeaveKeysUnread();
  ShowScreen(ClosingScreen, RevealDropping);
  SetCursor(CursorShape::Underline);
  MoveCursor(1, kRows);
  return message;
}

}  // namespace

std::string IdleMessage(Millis idle_limit) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(idle_limit).count();
  return "dravapp: closed after " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
         " without a key pressed";
}

ProgramResult RunProgram(Host& host, std::optional<Millis> idle_limit, std::optional<Millis> time_limit) {
  PowerOn(host);
  ProgramResult result{0, {}};
  try {
    result.message = Run(idle_limit, time_limit);
  } catch (const ProgramExit& exit) {
    result = ProgramResult{exit.exit_code, exit.message};
  }
  Pc& pc = ThePc();
  host.Present(pc.page, pc.cursor);
  return result;
}

}  // namespace dravapp
