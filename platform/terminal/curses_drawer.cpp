// ncursesw draws the page: colour pairs worked out once for all 256 attribute bytes, cells
// diffed against what the terminal shows, the cursor's shape by DECSCUSR where terminfo has it.
#include "platform/terminal/curses_drawer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/write_all.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace dravapp {

namespace {

constexpr std::size_t kCells = static_cast<std::size_t>(kColumns * kRows);

// DECSCUSR shapes; the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

bool CursorIsTall(const CursorState& cursor) {
  const int top = cursor.start_line & 0x1F;
  const int bottom = cursor.end_line & 0x1F;
  return top > bottom || bottom - top + 1 >= 3;
}

class CursesDrawer final : public PageDrawer {
 public:
  explicit CursesDrawer(ColourDepth depth) : depth_(depth), cursor_style_(terminfo::String("Ss")) { SetUpLooks(); }

  ColourDepth Depth() const override { return depth_; }
  TerminalSize Size() const override { return {COLS, LINES}; }
  void Resize(TerminalSize size) override { resizeterm(size.rows, size.columns); }

  void Forget() override {
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    cursor_shape_ = 0;
  }

  void Draw(const TextPage& page, const CursorState& cursor) override {
    for (std::size_t i = 0; i < kCells; ++i)
      if (!shown_valid_ || shown_[i] != page.cells[i]) PutCell(page.cells[i], static_cast<int>(i));
    shown_ = page.cells;
    shown_valid_ = true;

    const bool visible = cursor.Visible();
    if (!visible) SetCursorVisible(false);  // before drawing, so it does not flicker along
    wmove(stdscr, std::clamp(cursor.row, 1, kRows) - 1, std::clamp(cursor.column, 1, kColumns) - 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (visible) {
      SetCursorVisible(true);
      SetCursorShape(CursorIsTall(cursor) ? kBlinkingBlock : kBlinkingUnderline);
    }
  }

  void ShowMessage(std::span<const std::string> lines) override {
    werase(stdscr);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i)
      mvwaddnstr(stdscr, i, 0, lines[static_cast<std::size_t>(i)].c_str(), COLS);
    shown_valid_ = false;
    SetCursorVisible(false);
    wnoutrefresh(stdscr);
    doupdate();
  }

  void Bell() override { beep(); }

 private:
  struct CellLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool blank = false;
  };

  // Every attribute byte's look and colour pair, worked out once. A cell whose glyph would not
  // show takes the pair of a visible foreground on its background: 8-colour terminals have one
  // pair too few for all 64 combinations.
  void SetUpLooks() {
    std::map<std::pair<int, int>, short> pairs;
    for (int attr = 0; attr < 256; ++attr) {
      const auto byte = static_cast<std::uint8_t>(attr);
      CellLook& cell = looks_[static_cast<std::size_t>(attr)];
      const TerminalLook look = LookOf(byte, depth_);
      cell.blank = look.blank;
      if (look.bold) cell.attrs |= A_BOLD;
      if (look.dim) cell.attrs |= A_DIM;
      if (look.blink) cell.attrs |= A_BLINK;
      if (look.reverse) cell.attrs |= A_REVERSE;
      if (depth_ == ColourDepth::Monochrome) continue;
      TerminalLook coloured = look;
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

  void PutCell(const Cell& cell, int index) {
    const CellLook& look = looks_[cell.attr];
    wchar_t glyph[2] = {look.blank ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t cc;
    setcchar(&cc, glyph, look.attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, index / kColumns, index % kColumns, &cc);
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

  ColourDepth depth_;
  std::array<CellLook, 256> looks_{};
  std::string cursor_style_;
  std::array<Cell, kCells> shown_{};
  bool shown_valid_ = false;
  bool cursor_visible_ = true;  // ncurses starts with the terminal's own cursor showing
  int cursor_shape_ = 0;        // 0: not sent yet
};

}  // namespace

std::unique_ptr<PageDrawer> OpenCursesDrawer(TerminalSetup& setup, const char* term, std::string& error) {
  SCREEN* screen = newterm(term, stdout, stdin);
  if (screen == nullptr) {
    error = std::string("the terminal type '") + term + "' (TERM) cannot be used";
    return nullptr;
  }
  set_term(screen);
  setup.Hold([screen] { delscreen(screen); });
  // ncurses' program mode; endwin() gives back the tty's modes and the normal screen.
  setup.Enter(
      [] {
        raw();
        noecho();
        nonl();
        typeahead(-1);  // never hold back an update because keys are waiting: the parser reads them
        meta(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        scrollok(stdscr, FALSE);
      },
      [] { endwin(); }, terminfo::String("cnorm") + terminfo::String("sgr0") + terminfo::String("rmcup"));
  // The cursor's shapes are the drawing's; the terminal's own comes back with Se.
  setup.Enter(std::string(), terminfo::String("Se"));

  ColourDepth depth = ColourDepth::Monochrome;
  const char* no_color = std::getenv("NO_COLOR");
  if (has_colors() && !(no_color && *no_color)) {
    start_color();
    depth = ChooseDepth(COLORS, COLOR_PAIRS, false);
  }
  return std::make_unique<CursesDrawer>(depth);
}

}  // namespace dravapp
