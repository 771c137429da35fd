// The page drawn through ncursesw: only the cells that changed are handed to it.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/page_drawer.h"
#include "platform/terminal/terminal_setup.h"

namespace dravapp {

// Makes ncurses' screen on the terminal `term`, recording in `setup` how to give it back.
// nullptr, and why in `error`, when ncurses cannot use the terminal.
std::unique_ptr<PageDrawer> OpenCursesDrawer(TerminalSetup& setup, const char* term, std::string& error);

}  // namespace dravapp
