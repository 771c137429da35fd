// What a terminal can do, read once from its terminfo entry: the strings the renderer writes
// (parameters still in them, delays taken out) and the flags and numbers it decides by.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dravapp {

struct TerminalCaps {
  // Cursor motion.
  std::string cup, home, cr, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1;
  // Erasing, repeating, scrolling.
  std::string clear, el, ech, rep, ich, dch, ich1, dch1, csr, ind, ri, indn, rin, il, dl, il1, dl1;
  // The pen.
  std::string sgr0, bold, dim, blink, rev, setaf, setab;
  // The cursor's look, autowrap, the alternate screen, the bell.
  std::string bel, civis, cnorm, cvvis, Ss, Se, smam, rmam, smcup, rmcup;
  int colours = 0;
  int pairs = 0;
  int entry_rows = 0;  // the size the entry gives, for a tty that does not say
  int entry_columns = 0;
  bool rgb = false;   // takes 24-bit colour values
  bool bce = false;   // erasing fills with the pen's background
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only when the next character comes
  // The pen is set with ECMA-48 SGR sequences, so several changes fit in one sequence.
  bool ansi_sgr = false;
  // The cursor is moved with ECMA-48 control sequences (cup is ESC [ ... H): the terminal
  // speaks them, and so may answer a status query (ESC [ 5 n) and report the cursor
  // (ESC [ 6 n), whatever its pen takes (ansi's sgr0 is ESC [ 0 ; 10 m).
  bool ecma48 = false;
  // Which glyphs `rep` repeats. Terminals repeat any character, but a multiplexer that passes
  // on its outer terminal's TERM does not: tmux 3.3 repeats only ASCII, GNU screen nothing.
  enum class Repeats { Any, Ascii, Nothing };
  Repeats repeats = Repeats::Any;
  // Takes code page 437 bytes rather than UTF-8 (a bulletin-board terminal).
  bool cp437 = false;
  // With cp437: draws the control codes' glyphs as CTerm (SyncTERM) does, the byte itself where
  // it does not act on it, and NUL and the byte in doorway mode where it does. Without it they
  // go as look-alike printable characters.
  bool cterm_controls = false;
  // Takes SGR 22, 25, 27, 39 and 49 to turn one attribute off; where it does not (ANSI-BBS,
  // as ANSI.SYS had it), only SGR 0 does.
  bool sgr_turns_off = true;

  // The entry of the terminal set up with setupterm.
  static TerminalCaps FromTerminfo();
  // The entry of `term`, or nothing when terminfo has none.
  static std::optional<TerminalCaps> Of(const char* term);
};

// What `rep` may be trusted with under a multiplexer, from its variables (TMUX, STY).
TerminalCaps::Repeats RepeatsInside(bool in_tmux, bool in_screen);

// Makes `term`'s entry the current one (for setupterm's output `fd`), kept until `release` is
// called; false when terminfo has no such entry.
bool LoadTerminfo(const char* term, int fd, std::function<void()>& release);

// `cap` with its parameters filled in (tparm); empty when `cap` is.
std::string Expand(const std::string& cap, int p1 = 0, int p2 = 0);

}  // namespace dravapp
