// The terminal host: ncursesw draws the page; the keyboard and the mouse are read straight from
// the terminal by the host's own parser, since ncurses' keypad decoding keeps bytes in its own
// buffer where ppoll() cannot see them, times Escape by its own clock, and decodes SGR mouse
// reports only under some TERMs. Waits block in ppoll() until input, a signal or the deadline.
#include "platform/terminal/terminal_host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/pc/cp437.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/pointer.h"
#include "platform/terminal/signals.h"

// Last: term.h defines a macro for every terminfo capability name.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace dravapp {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCells = static_cast<std::size_t>(kColumns * kRows);

// DECSCUSR shapes; the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

void WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminfo string, or empty when the terminal lacks it; delays ($<5>) removed, since these
// strings are written as they are.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

bool IsUtf8(const char* codeset) {
  std::string name;
  for (const char* p = codeset; p && *p; ++p)
    if (*p != '-' && *p != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return name == "UTF8";
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Terminals that report the mouse the xterm way; the Linux console's kmous is for gpm.
bool ReportsMouse(std::string_view term) {
  if (StartsWith(term, "linux")) return false;
  for (std::string_view family : {"xterm", "tmux", "screen", "rxvt"})
    if (StartsWith(term, family)) return true;
  return !Capability("kmous").empty();
}

// Why the terminal cannot be used, checked before anything is sent to it.
std::optional<std::string> RefusalOf(const char* term) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "stdin and stdout must be a terminal";
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (std::setlocale(LC_ALL, "") == nullptr || !IsUtf8(nl_langinfo(CODESET)))
    return std::string("the locale's character set is ") + nl_langinfo(CODESET) +
           ", not UTF-8; set LANG to a UTF-8 locale such as C.UTF-8";
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK)
    return std::string("the terminal type '") + term + "' (TERM) is unknown";
  const bool can_move = !Capability("cup").empty();
  del_curterm(cur_term);
  if (!can_move) return std::string("the terminal type '") + term + "' (TERM) cannot move the cursor";
  return std::nullopt;
}

}  // namespace

class TerminalHost::Terminal {
 public:
  Terminal(SCREEN* screen, const termios& shell_mode, std::string_view term)
      : screen_(screen), start_(Clock::now()) {
    raw();
    noecho();
    nonl();
    typeahead(-1);  // never hold back an update because keys are waiting: the parser reads them
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);

    const char* no_color = std::getenv("NO_COLOR");
    if (has_colors() && !(no_color && *no_color)) {
      start_color();
      depth_ = ChooseDepth(COLORS, COLOR_PAIRS, false);
    }
    SetUpLooks();
    cursor_.start_line = CursorState::kCursorOff;  // until the program shows its own

    mouse_ = ReportsMouse(term);
    cursor_style_ = Capability("Ss");
    cursor_reset_ = Capability("Se");
    has_sgr_ = !Capability("sgr0").empty();

    std::string restore = mouse_ ? std::string(kMouseReportingOff) : std::string();
    restore += cursor_reset_ + Capability("cnorm") + Capability("sgr0") + Capability("rmcup");
    terminal_signals::Arm(restore, shell_mode);

    Redraw();
    if (mouse_) WriteOut(kMouseReportingOn);
  }

  ~Terminal() { GiveBack(); }

  DisplayKind Display() const {
    return depth_ == ColourDepth::Monochrome ? DisplayKind::Monochrome : DisplayKind::Colour;
  }
  bool MousePresent() const { return mouse_; }
  Millis Now() const { return std::chrono::duration_cast<Millis>(Clock::now() - start_); }

  void Present(const TextPage& page, const CursorState& cursor) {
    page_ = page;
    cursor_ = cursor;
    if (!too_small_) Draw();
  }

  void WaitUntil(Millis deadline, PcInput& input) {
    const Clock::time_point until = start_ + deadline;
    do {
      WaitOnce(until, input);
    } while (Clock::now() < until);
  }
  void WaitForInput(PcInput& input) {
    while (!WaitOnce(std::nullopt, input)) {
    }
  }
  void PollInput(PcInput& input) { WaitOnce(Clock::now(), input); }
  void Bell() { beep(); }

  void Finish(const std::string& message) {
    const int width = std::min(kColumns, COLS);
    GiveBack();
    std::string out = LastScreenText(width);
    if (!message.empty()) out += message + "\r\n";
    WriteOut(out);
  }

 private:
  struct CellLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    TerminalLook look;
  };

  // Every attribute byte's look and colour pair, worked out once. A cell whose glyph would not
  // show takes the pair of a visible foreground on its background: 8-colour terminals have one
  // pair too few for all 64 combinations.
  void SetUpLooks() {
    std::map<std::pair<int, int>, short> pairs;
    for (int attr = 0; attr < 256; ++attr) {
      const auto byte = static_cast<std::uint8_t>(attr);
      CellLook& cell = looks_[static_cast<std::size_t>(attr)];
      cell.look = LookOf(byte, depth_);
      if (cell.look.bold) cell.attrs |= A_BOLD;
      if (cell.look.dim) cell.attrs |= A_DIM;
      if (cell.look.blink) cell.attrs |= A_BLINK;
      if (cell.look.reverse) cell.attrs |= A_REVERSE;
      if (depth_ == ColourDepth::Monochrome) continue;
      TerminalLook coloured = cell.look;
      if (coloured.blank) {
        const std::uint8_t bg = BackgroundOf(byte);
        coloured = LookOf(MakeAttribute(static_cast<std::uint8_t>(bg ^ 7), bg), depth_);
      }
      const std::pair<int, int> key{coloured.foreground, coloured.background};
      auto [it, added] = pairs.try_emplace(key, static_cast<short>(pairs.size() + 1));
      if (added) init_pair(it->second, static_cast<short>(key.first), static_cast<short>(key.second));
      cell.pair = it->second;
    }
  }

  void PutCell(int index) {
    const Cell& cell = page_.cells[static_cast<std::size_t>(index)];
    const CellLook& look = looks_[cell.attr];
    wchar_t glyph[2] = {look.look.blank ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t cc;
    setcchar(&cc, glyph, look.attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, index / kColumns, index % kColumns, &cc);
  }

  // Only cells that differ from what the terminal shows are handed to ncurses.
  void Draw() {
    for (int i = 0; i < static_cast<int>(kCells); ++i)
      if (!shown_valid_ || shown_[static_cast<std::size_t>(i)] != page_.cells[static_cast<std::size_t>(i)]) PutCell(i);
    shown_ = page_.cells;
    shown_valid_ = true;

    const bool visible = cursor_.Visible();
    if (!visible) SetCursorVisible(false);  // before drawing, so it does not flicker along
    wmove(stdscr, std::clamp(cursor_.row, 1, kRows) - 1, std::clamp(cursor_.column, 1, kColumns) - 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (visible) {
      SetCursorVisible(true);
      SetCursorShape(CursorIsTall() ? kBlinkingBlock : kBlinkingUnderline);
    }
  }

  bool CursorIsTall() const {
    const int top = cursor_.start_line & 0x1F;
    const int bottom = cursor_.end_line & 0x1F;
    return top > bottom || bottom - top + 1 >= 3;
  }

  void SetCursorVisible(bool visible) {
    if (visible == cursor_visible_) return;
    cursor_visible_ = visible;
    cursor_shape_ = 0;  // cnorm may reset the shape: send it again
    if (!visible) curs_set(0);
  }

  // DECSCUSR where terminfo has it (Ss), else the normal or very visible cursor.
  void SetCursorShape(int shape) {
    if (shape == cursor_shape_) return;
    cursor_shape_ = shape;
    if (cursor_style_.empty()) {
      curs_set(shape == kBlinkingBlock ? 2 : 1);
      return;
    }
    curs_set(1);
    WriteOut(tiparm(cursor_style_.c_str(), shape));
  }

  void ShowSizeMessage() {
    const std::string text[] = {"dravapp needs a terminal of 80x25;",
                                 "this one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
                                 "Please make it larger."};
    werase(stdscr);
    for (int i = 0; i < 3 && i < LINES; ++i) mvwaddnstr(stdscr, i, 0, text[i].c_str(), COLS);
    SetCursorVisible(false);
    wnoutrefresh(stdscr);
    doupdate();
  }

  // Everything again, after a resize or a suspend: the terminal's contents are unknown.
  void Redraw() {
    too_small_ = LINES < kRows || COLS < kColumns;
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    cursor_shape_ = 0;
    if (too_small_) ShowSizeMessage();
    else Draw();
  }

  void Resize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resizeterm(size.ws_row, size.ws_col);
    Redraw();
  }

  void Suspend() {
    ReleaseModes();
    endwin();
    terminal_signals::StopHere();
    Redraw();  // ncurses takes the terminal again on the first update
    if (mouse_) WriteOut(kMouseReportingOn);
  }

  void ReleaseModes() {
    std::string modes = mouse_ ? std::string(kMouseReportingOff) : std::string();
    WriteOut(modes + cursor_reset_);
  }

  void GiveBack() {
    if (given_back_) return;
    given_back_ = true;
    ReleaseModes();
    endwin();
    terminal_signals::Disarm();
    terminal_signals::Uninstall();
    delscreen(screen_);
  }

  [[noreturn]] void GiveBackAndDie(int signal) {
    GiveBack();
    terminal_signals::DieBy(signal);
  }

  // Acts on the signals that arrived; true when one of them was input (Ctrl-Break).
  bool TakeSignals(PcInput& input) {
    const terminal_signals::Arrived arrived = terminal_signals::Take();
    if (arrived.ending != 0) GiveBackAndDie(arrived.ending);
    if (arrived.suspend) Suspend();
    if (arrived.resize) Resize();
    if (arrived.interrupt) input.RaiseBreak();
    return arrived.interrupt;
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      parser_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), events_);
      escape_deadline_ = Clock::now() + TerminalInput::kEscapeWait;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      GiveBackAndDie(SIGHUP);  // the terminal has gone
    }
  }

  // Hands the parsed input to the PC, in order. A release that comes within kShortestClick of
  // its press (both in one read, or a fast click over a slow link) waits out the rest of it,
  // and the input behind it waits too, so the program's next look at the mouse finds the
  // button down, as a PC's would for any click a hand can make.
  bool Deliver(PcInput& input) {
    bool delivered = false;
    std::size_t handed = 0;
    for (; handed < events_.size(); ++handed) {
      const TerminalEvent& event = events_[handed];
      if (const auto* key = std::get_if<KeyStroke>(&event)) {
        input.PushKey(*key);
        delivered = true;
      } else if (std::holds_alternative<BreakKey>(event)) {
        input.RaiseBreak();
        delivered = true;
      } else if (std::holds_alternative<RefusedKey>(event)) {
        beep();
      } else if (const auto* report = std::get_if<MouseReport>(&event); report && mouse_) {
        if (report->action == MouseReport::Action::Release && Clock::now() < click_ends_) break;
        pointer_.Apply(*report, input);
        if (report->action == MouseReport::Action::Press) click_ends_ = Clock::now() + kShortestClick;
        delivered = true;
      }
    }
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(handed));
    return delivered;
  }

  // One wait in the kernel, until input, a signal, `until` (none: no limit), the end of an
  // Escape's wait for the rest of its sequence or the end of a shortest click. True when input
  // reached the PC.
  bool WaitOnce(std::optional<Clock::time_point> until, PcInput& input) {
    bool delivered = TakeSignals(input);
    if (!events_.empty()) delivered = Deliver(input) || delivered;  // what waited for a click to end
    std::optional<Clock::time_point> wake = delivered ? Clock::now() : until;
    if (parser_.Pending() && (!wake || escape_deadline_ < *wake)) wake = escape_deadline_;
    if (!events_.empty() && (!wake || click_ends_ < *wake)) wake = click_ends_;
    timespec timeout{};
    if (wake) {
      // The kernel may end a poll late by a thousandth of its timeout (its timer slack: 2 ms
      // on the 2000 ms hold); ask for that much less, and the callers' loops wait out the rest.
      auto left = std::max(Clock::duration::zero(), *wake - Clock::now());
      left -= left / 1000;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      timeout.tv_sec = static_cast<time_t>(seconds.count());
      timeout.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&terminal, 1, wake ? &timeout : nullptr, terminal_signals::WaitMask());
    if (ready < 0) {
      delivered = TakeSignals(input) || delivered;
    } else if (ready > 0) {
      if ((terminal.revents & POLLIN) != 0) ReadInput();
      else GiveBackAndDie(SIGHUP);
    }
    if (parser_.Pending() && Clock::now() >= escape_deadline_) parser_.Timeout(events_);
    return Deliver(input) || delivered;
  }

  // The last page as text with its colours, for the normal screen after the program ends.
  std::string LastScreenText(int width) const {
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
      int current_attr = -1;
      for (int column = 1; column <= width; ++column) {
        const Cell& cell = page_.At(column, row);
        const TerminalLook& look = looks_[cell.attr].look;
        if (has_sgr_ && cell.attr != current_attr) {
          out += SgrOf(look, depth_);
          current_attr = cell.attr;
        }
        const char glyph = look.blank ? ' ' : static_cast<char>(cell.ch);
        out += Cp437ToUtf8(std::string_view(&glyph, 1));
      }
      if (has_sgr_) out += "\x1b[0m";
      out += "\r\n";
    }
    return out;
  }

  SCREEN* screen_;
  Clock::time_point start_;
  ColourDepth depth_ = ColourDepth::Monochrome;
  std::array<CellLook, 256> looks_{};
  bool mouse_ = false;
  bool has_sgr_ = false;
  std::string cursor_style_;
  std::string cursor_reset_;

  TextPage page_;
  CursorState cursor_;
  std::array<Cell, kCells> shown_{};
  bool shown_valid_ = false;
  bool too_small_ = false;
  bool cursor_visible_ = true;  // ncurses starts with the terminal's own cursor showing
  int cursor_shape_ = 0;        // 0: not sent yet
  bool given_back_ = false;

  TerminalInput parser_;
  std::vector<TerminalEvent> events_;
  Clock::time_point escape_deadline_{};
  static constexpr std::chrono::milliseconds kShortestClick{30};
  Clock::time_point click_ends_{};
  PointerTracker pointer_;
};

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) {
  const char* term = std::getenv("TERM");
  if (auto refusal = RefusalOf(term)) {
    error = *refusal;
    return nullptr;
  }
  termios shell_mode{};
  tcgetattr(STDIN_FILENO, &shell_mode);
  terminal_signals::Install();
  SCREEN* screen = newterm(term, stdout, stdin);
  if (screen == nullptr) {
    terminal_signals::Uninstall();
    error = std::string("the terminal type '") + term + "' (TERM) cannot be used";
    return nullptr;
  }
  set_term(screen);
  return std::unique_ptr<TerminalHost>(new TerminalHost(std::make_unique<Terminal>(screen, shell_mode, term)));
}

TerminalHost::TerminalHost(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}
TerminalHost::~TerminalHost() = default;

void TerminalHost::Finish(const std::string& message) { terminal_->Finish(message); }
DisplayKind TerminalHost::Display() const { return terminal_->Display(); }
bool TerminalHost::MousePresent() const { return terminal_->MousePresent(); }
Millis TerminalHost::Now() { return terminal_->Now(); }
void TerminalHost::Present(const TextPage& page, const CursorState& cursor) { terminal_->Present(page, cursor); }
void TerminalHost::WaitUntil(Millis deadline, PcInput& input) { terminal_->WaitUntil(deadline, input); }
void TerminalHost::WaitForInput(PcInput& input) { terminal_->WaitForInput(input); }
void TerminalHost::PollInput(PcInput& input) { terminal_->PollInput(input); }
void TerminalHost::ToneOn(int) { terminal_->Bell(); }
void TerminalHost::ToneOff() {}

}  // namespace dravapp
