// What a bulletin-board terminal takes (ANSI-BBS, as SyncTERM's CTerm, NetRunner and IcyTerm
// draw it): a fixed table in place of terminfo, which knows none of them.
#pragma once

#include "platform/terminal/terminal_caps.h"

namespace dravapp {

// Cursor moves, ED and EL, SGR 0, 1, 5, 7, 30-37 and 40-47 and the cursor's visibility, in code
// page 437. Writing the last column wraps at once (no pending wrap): the renderer never writes
// it without a move after it, and fills the bottom right corner by inserting a character. No
// scroll region, no alternate screen, no window operations.
TerminalCaps AnsiBbsCaps();
// The same, for a terminal that said it is CTerm (SyncTERM): also the control codes' own glyphs,
// and lines inserted and deleted (IL and DL, always with their count: CTerm takes a DL without
// one for "ANSI" music), erased and deleted characters (ECH, DCH), so that a reveal scrolls.
TerminalCaps CtermCaps();

}  // namespace dravapp
