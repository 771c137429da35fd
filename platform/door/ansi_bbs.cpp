// The ANSI-BBS capability table, in terminfo's notation (the renderer fills the parameters in).
#include "platform/door/ansi_bbs.h"

namespace dravapp {

TerminalCaps AnsiBbsCaps() {
  TerminalCaps caps;
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.home = "\x1b[H";
  caps.cr = "\r";
  caps.cuf = "\x1b[%p1%dC";
  caps.cub = "\x1b[%p1%dD";
  caps.cuu = "\x1b[%p1%dA";
  caps.cud = "\x1b[%p1%dB";
  caps.cuf1 = "\x1b[C";
  caps.cub1 = "\x1b[D";
  caps.cuu1 = "\x1b[A";
  // ANSI.SYS homed the cursor on ED 2, ECMA-48 terminals do not: the home after it makes both the same.
  caps.clear = "\x1b[2J\x1b[H";
  caps.el = "\x1b[K";
  caps.ich1 = "\x1b[@";
  caps.sgr0 = "\x1b[0m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.rev = "\x1b[7m";
  caps.setaf = "\x1b[3%p1%dm";
  caps.setab = "\x1b[4%p1%dm";
  caps.bel = "\a";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.colours = 8;
  caps.pairs = 64;
  caps.entry_rows = 25;
  caps.entry_columns = 80;
  caps.am = true;
  caps.xenl = false;
  caps.bce = false;
  caps.ansi_sgr = true;
  caps.ecma48 = true;
  caps.sgr_turns_off = false;
  caps.repeats = TerminalCaps::Repeats::Nothing;
  caps.cp437 = true;
  return caps;
}

TerminalCaps CtermCaps() {
  TerminalCaps caps = AnsiBbsCaps();
  caps.cterm_controls = true;
  caps.il = "\x1b[%p1%dL";
  caps.dl = "\x1b[%p1%dM";
  caps.ech = "\x1b[%p1%dX";
  caps.dch = "\x1b[%p1%dP";
  return caps;
}

}  // namespace dravapp
