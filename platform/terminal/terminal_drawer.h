// The page drawn by the renderer of our own over terminfo, paced to the link.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/page_drawer.h"
#include "platform/terminal/terminal_setup.h"

namespace dravapp {

// Reads the terminfo entry of `term`, takes the tty into raw mode and the alternate screen,
// recording in `setup` how to give them back. nullptr, and why in `error`, when terminfo has
// no usable entry.
std::unique_ptr<PageDrawer> OpenTerminalDrawer(TerminalSetup& setup, const char* term, std::string& error);

}  // namespace dravapp
