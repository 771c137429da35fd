// Terminal capabilities from terminfo, through ncurses' tinfo alone.
#include "platform/terminal/terminal_caps.h"

#include <string>

#include "platform/terminal/terminfo.h"

// Last: term.h defines a macro for every terminfo capability name.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dravapp {

namespace {

// tigetnum answers -1 for an absent number and -2 for a name that is no number; both become 0, so
// callers test for > 0.
int NumberCap(const char* name) {
  const int value = tigetnum(name);
  return value < 0 ? 0 : value;
}

// tigetflag answers -1 for a name that is no boolean, which would convert to true without the
// comparison.
bool FlagCap(const char* name) { return tigetflag(name) > 0; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Reads whatever entry cur_term points at, so setupterm must have succeeded first. The strings are
// copied, so the result outlives the entry; repeats, cp437, cterm_controls and sgr_turns_off keep
// their defaults.
TerminalCaps TerminalCaps::FromTerminfo() {
  TerminalCaps caps;
  struct Named {
    std::string TerminalCaps::*field;
    const char* name;
  };
  static const Named kStrings[] = {
      {&TerminalCaps::cup, "cup"},     {&TerminalCaps::home, "home"},   {&TerminalCaps::cr, "cr"},
      {&TerminalCaps::hpa, "hpa"},     {&TerminalCaps::vpa, "vpa"},     {&TerminalCaps::cuf, "cuf"},
      {&TerminalCaps::cub, "cub"},     {&TerminalCaps::cuu, "cuu"},     {&TerminalCaps::cud, "cud"},
      {&TerminalCaps::cuf1, "cuf1"},   {&TerminalCaps::cub1, "cub1"},   {&TerminalCaps::cuu1, "cuu1"},
      {&TerminalCaps::cud1, "cud1"},   {&TerminalCaps::clear, "clear"}, {&TerminalCaps::el, "el"},
      {&TerminalCaps::ech, "ech"},     {&TerminalCaps::rep, "rep"},     {&TerminalCaps::ich, "ich"},
      {&TerminalCaps::dch, "dch"},     {&TerminalCaps::ich1, "ich1"},   {&TerminalCaps::dch1, "dch1"},     {&TerminalCaps::csr, "csr"},
      {&TerminalCaps::ind, "ind"},     {&TerminalCaps::ri, "ri"},       {&TerminalCaps::indn, "indn"},
      {&TerminalCaps::rin, "rin"},     {&TerminalCaps::il, "il"},       {&TerminalCaps::dl, "dl"},
      {&TerminalCaps::il1, "il1"},     {&TerminalCaps::dl1, "dl1"},     {&TerminalCaps::sgr0, "sgr0"},
      {&TerminalCaps::bold, "bold"},   {&TerminalCaps::dim, "dim"},     {&TerminalCaps::blink, "blink"},
      {&TerminalCaps::rev, "rev"},     {&TerminalCaps::setaf, "setaf"}, {&TerminalCaps::setab, "setab"},
      {&TerminalCaps::bel, "bel"},     {&TerminalCaps::civis, "civis"}, {&TerminalCaps::cnorm, "cnorm"}, {&TerminalCaps::cvvis, "cvvis"},
      {&TerminalCaps::Ss, "Ss"},       {&TerminalCaps::Se, "Se"},       {&TerminalCaps::smam, "smam"},
      {&TerminalCaps::rmam, "rmam"},   {&TerminalCaps::smcup, "smcup"}, {&TerminalCaps::rmcup, "rmcup"},
  };
  for (const Named& named : kStrings) caps.*named.field = terminfo::String(named.name);
  caps.colours = NumberCap("colors");
  caps.entry_rows = NumberCap("lines");
  caps.entry_columns = NumberCap("cols");
  caps.pairs = NumberCap("pairs");
  caps.rgb = FlagCap("RGB");
  caps.bce = FlagCap("bce");
  caps.am = FlagCap("am");
  caps.xenl = FlagCap("xenl");
  // A cup of ESC [ %i%p1%d;%p2%dH passes; one that starts ESC Y does not.
  caps.ecma48 = StartsWith(caps.cup, "\x1b[");
  // The reset is searched for anywhere in sgr0, since entries may put a character set switch
  // beside it, as in ESC ( B ESC [ m. An absent setaf or bold does not count against the terminal,
  // but an absent sgr0 does.
  caps.ansi_sgr = (caps.sgr0.find("\x1b[m") != std::string::npos || caps.sgr0.find("\x1b[0m") != std::string::npos) &&
                  (caps.setaf.empty() || StartsWith(caps.setaf, "\x1b[")) && (caps.bold.empty() || caps.bold == "\x1b[1m");
  return caps;
}

// With both set, screen's stricter limit wins.
TerminalCaps::Repeats RepeatsInside(bool in_tmux, bool in_screen) {
  if (in_screen) return TerminalCaps::Repeats::Nothing;
  return in_tmux ? TerminalCaps::Repeats::Ascii : TerminalCaps::Repeats::Any;
}

std::optional<TerminalCaps> TerminalCaps::Of(const char* term) {
  TERMINAL* previous = cur_term;
  // With a status pointer setupterm returns its failure; with a null one it would print a message
  // and exit.
  int status = 0;
  if (setupterm(term, -1, &status) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminalCaps caps = FromTerminfo();
  // set_curterm puts the caller's entry back and returns the one loaded here, which is then freed.
  del_curterm(set_curterm(previous));
  return caps;
}

bool LoadTerminfo(const char* term, int fd, std::function<void()>& release) {
  int status = 0;
  if (setupterm(term, fd, &status) != OK) return false;
  // Held by value, so release frees this entry even if cur_term has moved on by then.
  TERMINAL* entry = cur_term;
  release = [entry] { del_curterm(entry); };
  return true;
}

std::string Expand(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  // Parameters count from 0 where the capability has %i: xterm's cup with 23, 0 gives ESC [ 24 ; 1
  // H. The result lies in a buffer the library reuses, hence the copy.
  const char* text = tiparm(cap.c_str(), p1, p2);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace dravapp
