// The renderer: a model of what the terminal shows, and the shortest bytes (by the terminal's
// own terminfo strings) that turn it into the next page.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/pc/cp437.h"

namespace dravapp {

namespace {

constexpr int kMaxScrollsPerFrame = 3;
// Unchanged cells between two changed ones on a row are written again when that is shorter
// than moving past them; never more than this many.
constexpr int kLongestRewrite = 8;
// DECSCUSR shapes; the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string& Shortest(const std::string& a, const std::string& b) { return b.size() < a.size() ? b : a; }

bool Shows(const std::string& cap) { return !cap.empty(); }

// The printable code page 437 character nearest a control code's glyph (01h to 1Fh, 7Fh).
char Cp437Printable(std::uint8_t code) {
  static constexpr std::string_view kNearest = " oo****.\xDB" "o\xDB" "oodd*><|!PS_|^v><\xC0" "-^v";
  static_assert(kNearest.size() == 0x20);
  if (code == 0x7F) return '^';
  return code < kNearest.size() ? kNearest[code] : '?';
}

}  // namespace

ScreenCell CanonicalCell(char32_t glyph, const Pen& pen) {
  if (glyph == U' ' && !pen.reverse) return ScreenCell{U' ', Pen{-1, pen.background}};
  return ScreenCell{glyph, pen};
}

Renderer::Renderer(TerminalCaps caps, ColourDepth depth) : caps_(std::move(caps)), depth_(depth) {
  SetLooks();
  rep_takes_glyph_ = caps_.rep.rfind("%p1%c", 0) == 0;
}

bool Renderer::Repeatable(char32_t glyph) const {
  switch (caps_.repeats) {
    case TerminalCaps::Repeats::Any: return true;
    case TerminalCaps::Repeats::Ascii: return glyph < 0x80;
    case TerminalCaps::Repeats::Nothing: return false;
  }
  return false;
}

void Renderer::SetCaps(TerminalCaps caps) {
  caps_ = std::move(caps);
  rep_takes_glyph_ = caps_.rep.rfind("%p1%c", 0) == 0;
  SetLooks();
}

void Renderer::SetDepth(ColourDepth depth) {
  depth_ = depth;
  SetLooks();
  Invalidate();
}

// Only the attributes the terminal has: where it lacks one, its cells go without it.
void Renderer::SetLooks() {
  for (int attr = 0; attr < 256; ++attr) {
    const TerminalLook look = LookOf(static_cast<std::uint8_t>(attr), depth_);
    looks_[static_cast<std::size_t>(attr)] =
        ScreenCell{look.blank ? U'\0' : U'\1',
                   Pen{look.foreground, look.background, look.bold && Shows(caps_.bold), look.dim && Shows(caps_.dim),
                       look.blink && Shows(caps_.blink), look.reverse && Shows(caps_.rev)}};
  }
}

ScreenCell Renderer::CellOf(const Cell& cell) const {
  const ScreenCell& look = looks_[cell.attr];
  return CanonicalCell(look.glyph == U'\0' ? U' ' : Cp437ToUnicode(cell.ch), look.pen);
}

const ScreenCell& Renderer::Shown(int column, int row) const { return At(shown_, row, column); }

void Renderer::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

void Renderer::Invalidate() {
  valid_ = false;
  pen_known_ = false;
  cursor_row_ = cursor_column_ = 0;
  region_top_ = region_bottom_ = 0;
  cursor_visible_ = -1;
  cursor_shape_ = 0;
}

std::string Renderer::Frame(const TextPage& page, const CursorState& cursor) {
  out_.clear();
  Grid want;
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = CellOf(page.cells[i]);

  if (!cursor.Visible() && cursor_visible_ != 0 && Shows(caps_.civis)) {
    out_ += caps_.civis;  // before drawing, so that it does not flicker along
    cursor_visible_ = 0;
  }
  rows_changed_ = 0;
  for (int row = 1; row <= kRows; ++row) {
    const auto from = want.begin() + (row - 1) * kColumns;
    if (!valid_ || !std::equal(from, from + kColumns, shown_.begin() + (row - 1) * kColumns)) ++rows_changed_;
  }
  if (!valid_) Repaint(want);
  Scroll(want);
  for (int row = 1; row <= kRows; ++row) {
    ShiftRow(want, row);
    DrawRow(want, row);
  }
  PlaceCursor(cursor);
  return std::move(out_);
}

std::string Renderer::Notice(const std::vector<std::string>& lines) {
  out_.clear();
  if (Shows(caps_.csr)) out_ += Expand(caps_.csr, 0, rows_ - 1);
  out_ += caps_.sgr0 + caps_.clear;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows_; ++i) {
    out_ += Expand(caps_.cup, static_cast<int>(i), 0);
    out_ += lines[i].substr(0, static_cast<std::size_t>(columns_));
  }
  out_ += caps_.civis;
  Invalidate();
  return std::move(out_);
}

std::string Renderer::Release() {
  std::string out;
  if (Shows(caps_.csr) && !(region_top_ == 1 && region_bottom_ == rows_)) out += Expand(caps_.csr, 0, rows_ - 1);
  if (!pen_known_ || !(pen_ == Pen{})) out += caps_.sgr0;
  region_top_ = 1;
  region_bottom_ = rows_;
  pen_ = Pen{};
  pen_known_ = true;
  cursor_row_ = cursor_column_ = 0;
  return out;
}

// The screen is unknown: clear it, with the page's commonest background where the terminal
// fills with the pen's. Without csr the region is the whole screen for good, where lines are
// deleted and inserted.
void Renderer::Repaint(const Grid& want) {
  if (Shows(caps_.csr)) out_ += Expand(caps_.csr, 0, rows_ - 1);
  region_top_ = 1;
  region_bottom_ = rows_;
  out_ += caps_.sgr0;
  pen_ = Pen{};
  pen_known_ = true;
  if (caps_.bce && !LargerThanPage()) {
    std::map<int, int> backgrounds;
    for (const ScreenCell& cell : want)
      if (cell.glyph == U' ' && !cell.pen.reverse) ++backgrounds[cell.pen.background];
    const auto commonest = std::max_element(backgrounds.begin(), backgrounds.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    if (commonest != backgrounds.end() && commonest->first != -1) SetPen(Pen{-1, commonest->first});
  }
  if (Shows(caps_.clear)) {
    out_ += caps_.clear;
    shown_.fill(Fill());
  } else {
    shown_.fill(ScreenCell{U'\uFFFF', Pen{}});  // unknown: every cell is drawn
  }
  cursor_row_ = cursor_column_ = Shows(caps_.clear) ? 1 : 0;
  valid_ = true;
}

void Renderer::PrepareFill(bool terminal_background) {
  const bool need_default = terminal_background || !caps_.bce || LargerThanPage();
  if (!pen_known_ || pen_.reverse || (need_default && pen_.background != -1)) {
    Pen pen = pen_known_ ? pen_ : Pen{};
    pen.reverse = false;
    if (need_default) pen.background = -1;
    SetPen(pen);
  }
}

ScreenCell Renderer::Fill() const { return ScreenCell{U' ', Pen{-1, caps_.bce ? pen_.background : -1}}; }

void Renderer::Scroll(const Grid& want) {
  if (!valid_) return;
  for (int i = 0; i < kMaxScrollsPerFrame; ++i)
    if (!ScrollOnce(want)) return;
}

// Finds the band of rows whose scrolling saves the most bytes, and scrolls it. False when no
// scroll saves anything.
bool Renderer::ScrollOnce(const Grid& want) {
  const auto rows_equal = [this](const Grid& a, int ra, const Grid& b, int rb) {
    return std::equal(&At(a, ra, 1), &At(a, ra, 1) + kColumns, &At(b, rb, 1));
  };
  // Bytes to draw row `row` of `want` over `from` (nullptr: the fill), roughly.
  const auto cost = [this, &want](int row, const ScreenCell* from) {
    int bytes = 0;
    bool in_run = false;
    const ScreenCell fill = Fill();
    for (int column = 1; column <= kColumns; ++column) {
      const ScreenCell& is = At(want, row, column);
      const ScreenCell& was = from ? from[column - 1] : fill;
      if (is == was) {
        in_run = false;
        continue;
      }
      bytes += Utf8Length(is.glyph) + (in_run ? 0 : 4);
      in_run = true;
    }
    return bytes;
  };
  std::array<int, kRows + 1> base{};
  int total = 0;
  for (int row = 1; row <= kRows; ++row) total += base[static_cast<std::size_t>(row)] = cost(row, &At(shown_, row, 1));
  if (total == 0) return false;

  struct Choice {
    int gain = 0, top = 0, bottom = 0, shift = 0;
  } best;
  for (int shift = -(kRows - 1); shift <= kRows - 1; ++shift) {
    if (shift == 0) continue;
    int row = 1;
    while (row <= kRows) {
      const int source = row + shift;
      if (source < 1 || source > kRows || !rows_equal(want, row, shown_, source)) {
        ++row;
        continue;
      }
      int last = row;
      while (last + 1 <= kRows && last + 1 + shift >= 1 && last + 1 + shift <= kRows &&
             rows_equal(want, last + 1, shown_, last + 1 + shift))
        ++last;
      int first = row;
      row = last + 1;
      int top = shift > 0 ? first : first + shift;
      int bottom = shift > 0 ? last + shift : last;
      // Without an alternate screen, a scroll up from the top row would push it into the
      // user's scroll-back (terminals keep what leaves a region that starts there): leave the
      // top row out and redraw it.
      if (caps_.smcup.empty() && shift > 0 && top == 1) {
        if (first == 1) ++first;
        top = 2;
        if (first > last) continue;
      }
      int gain = 0;
      for (int r = first; r <= last; ++r) gain += base[static_cast<std::size_t>(r)];
      const int fill_first = shift > 0 ? bottom - shift + 1 : top;
      const int fill_last = shift > 0 ? bottom : top - shift - 1;
      for (int r = fill_first; r <= fill_last; ++r) gain += base[static_cast<std::size_t>(r)] - cost(r, nullptr);
      if (gain <= best.gain) continue;
      best = Choice{gain, top, bottom, shift};
    }
  }
  if (best.shift == 0) return false;
  ApplyScroll(best.top, best.bottom, best.shift);
  return true;
}

// Scrolls rows top..bottom by `shift` (up when positive), with a scroll region or by deleting
// and inserting lines, whichever is shorter, and updates the model.
void Renderer::ApplyScroll(int top, int bottom, int shift) {
  const int n = std::abs(shift);
  const bool up = shift > 0;
  PrepareFill(false);

  // By a scroll region: csr leaves the cursor at the top left; indn and rin scroll wherever it
  // is, ind and ri at the region's edge, where it stays.
  std::string by_region;
  int region_row = cursor_row_, region_column = cursor_column_;
  if (Shows(caps_.csr) && (up ? Shows(caps_.indn) || Shows(caps_.ind) : Shows(caps_.rin) || Shows(caps_.ri))) {
    if (region_top_ != top || region_bottom_ != bottom) {
      by_region += Expand(caps_.csr, top - 1, bottom - 1);
      region_row = region_column = 1;
    }
    const std::string& many = up ? caps_.indn : caps_.rin;
    const std::string& one = up ? caps_.ind : caps_.ri;
    if (Shows(many) && (n > 1 || !Shows(one))) {
      by_region += Expand(many, n);
    } else {
      const int edge = up ? bottom : top;
      if (region_row != edge || region_column != 1)
        by_region += region_row == 1 && region_column == 1 ? Expand(caps_.cup, edge - 1, 0) : Move(edge, 1);
      by_region += Repeated(one, n);
      region_row = edge;
      region_column = 1;
    }
  }

  std::string by_lines;
  const bool edge = bottom == rows_;
  const auto lines = [n](const std::string& many, const std::string& one) {
    if (Shows(many) && (n > 1 || !Shows(one))) return Expand(many, n);
    return Shows(one) ? Repeated(one, n) : std::string();
  };
  const std::string del = lines(caps_.dl, caps_.dl1);
  const std::string ins = lines(caps_.il, caps_.il1);
  // Lines are deleted and inserted within the scroll region: it must be the whole screen.
  const bool whole_region = region_top_ == 1 && region_bottom_ == rows_;
  const std::string reset_region = whole_region ? std::string() : Expand(caps_.csr, 0, rows_ - 1);
  const auto move_first = [&](int row) { return whole_region ? Move(row, 1) : Expand(caps_.cup, row - 1, 0); };
  // Deleting the top line of the whole screen pushes it into the scroll-back of a terminal
  // without an alternate screen, as a scroll would.
  const bool into_scroll_back = caps_.smcup.empty() && up && top == 1;
  if (!del.empty() && (edge || !ins.empty()) && (whole_region || Shows(caps_.csr)) && !into_scroll_back) {
    if (up) {
      by_lines = reset_region + move_first(top) + del;
      if (!edge) by_lines += Expand(caps_.cup, bottom - n, 0) + ins;
    } else {
      by_lines = reset_region;
      if (!edge) by_lines += move_first(bottom - n + 1) + del;
      by_lines += (edge ? move_first(top) : Expand(caps_.cup, top - 1, 0)) + ins;
      if (ins.empty()) by_lines.clear();
    }
  }

  if (by_region.empty() && by_lines.empty()) return;
  if (by_lines.empty() || (!by_region.empty() && by_region.size() <= by_lines.size())) {
    out_ += by_region;
    region_top_ = top;
    region_bottom_ = bottom;
    cursor_row_ = region_row;
    cursor_column_ = region_column;
  } else {
    out_ += by_lines;
    region_top_ = 1;
    region_bottom_ = rows_;
    cursor_row_ = cursor_column_ = 0;
  }

  const ScreenCell fill = Fill();
  if (up) {
    for (int row = top; row <= bottom; ++row)
      for (int column = 1; column <= kColumns; ++column)
        At(shown_, row, column) = row + n <= bottom ? At(shown_, row + n, column) : fill;
  } else {
    for (int row = bottom; row >= top; --row)
      for (int column = 1; column <= kColumns; ++column)
        At(shown_, row, column) = row - n >= top ? At(shown_, row - n, column) : fill;
  }
}

// A row whose text moved sideways (a centred line of another length) is shifted by deleting
// or inserting characters, where that saves more than it costs. Only where the terminal is as
// wide as the page: elsewhere the shift would pull the margin's cells in.
void Renderer::ShiftRow(const Grid& want, int row) {
  constexpr int kLongestShift = 4;
  // Deleting and inserting fill with blanks of the pen's background: one that is known.
  if (columns_ != kColumns || !pen_known_ || pen_.reverse || (!caps_.bce && pen_.background != -1)) return;
  int first = 1;
  while (first <= kColumns && At(shown_, row, first) == At(want, row, first)) ++first;
  if (first > kColumns) return;
  const auto wrong = [&](const ScreenCell* cells) {
    int count = 0;
    for (int column = first; column <= kColumns; ++column) count += !(cells[column - 1] == At(want, row, column));
    return count;
  };
  const int before = wrong(&At(shown_, row, 1));
  const ScreenCell fill = Fill();
  std::array<ScreenCell, kColumns> best_cells{};
  int best_gain = 0, best_shift = 0;
  for (int shift = -kLongestShift; shift <= kLongestShift; ++shift) {
    const std::string& many = shift > 0 ? caps_.dch : caps_.ich;
    const std::string& one = shift > 0 ? caps_.dch1 : caps_.ich1;
    if (shift == 0 || (!Shows(many) && !Shows(one))) continue;
    // Deleting at `first` moves the rest left, inserting moves it right; blanks fill in.
    std::array<ScreenCell, kColumns> cells{};
    for (int column = 1; column <= kColumns; ++column) {
      const int from = column < first ? column : column + shift;
      const bool filled = column >= first && (shift > 0 ? from > kColumns : column < first - shift);
      cells[static_cast<std::size_t>(column - 1)] = column < first ? At(shown_, row, column) : filled ? fill : At(shown_, row, from);
    }
    const int n = std::abs(shift);
    const std::size_t command = Move(row, first).size() + (Shows(many) ? Expand(many, n).size() : static_cast<std::size_t>(n) * one.size());
    const int gain = (before - wrong(cells.data())) * 2 - static_cast<int>(command);
    if (gain > best_gain) {
      best_gain = gain;
      best_shift = shift;
      best_cells = cells;
    }
  }
  if (best_shift == 0) return;
  // The blanks it brings in take the pen's background: the one they are wanted in, where they
  // all want the same.
  const int fill_first = best_shift > 0 ? kColumns - best_shift + 1 : first;
  const int fill_last = best_shift > 0 ? kColumns : first - best_shift - 1;
  const ScreenCell& wanted = At(want, row, fill_first);
  bool one_blank = caps_.bce && wanted.glyph == U' ' && !wanted.pen.reverse;
  for (int column = fill_first; column <= fill_last; ++column) one_blank = one_blank && At(want, row, column) == wanted;
  if (one_blank && wanted.pen.background != pen_.background) {
    SetPen(PenFor(wanted));
    for (int column = fill_first; column <= fill_last; ++column) best_cells[static_cast<std::size_t>(column - 1)] = Fill();
  }
  MoveTo(row, first);
  const int n = std::abs(best_shift);
  const std::string& many = best_shift > 0 ? caps_.dch : caps_.ich;
  const std::string& one = best_shift > 0 ? caps_.dch1 : caps_.ich1;
  out_ += Shows(many) && (n > 1 || !Shows(one)) ? Expand(many, n) : Repeated(one, n);
  std::copy(best_cells.begin(), best_cells.end(), &At(shown_, row, 1));
}

void Renderer::DrawRow(const Grid& want, int row) {
  int column = 1;
  while (column <= kColumns) {
    if (At(shown_, row, column) == At(want, row, column)) {
      ++column;
      continue;
    }
    const ScreenCell& cell = At(want, row, column);
    int last = column;
    while (last + 1 <= kColumns && At(want, row, last + 1) == cell) ++last;
    while (last > column && At(shown_, row, last) == cell) --last;
    const int n = last - column + 1;

    // Unchanged cells just before this one on the cursor's row are rewritten where that is
    // shorter than moving over them.
    if (cursor_row_ == row && cursor_column_ > 0 && cursor_column_ < column && column - cursor_column_ <= kLongestRewrite) {
      std::string rewrite;
      Pen pen = pen_;
      for (int c = cursor_column_; c < column; ++c) {
        const ScreenCell& gap = At(want, row, c);
        const Pen want_pen = gap.glyph == U' ' && !gap.pen.reverse && !pen.reverse ? Pen{pen.foreground, gap.pen.background, pen.bold, pen.dim, pen.blink, false} : gap.pen;
        rewrite += PenChange(pen, want_pen) + Glyph(gap.glyph);
        pen = want_pen;
      }
      if (rewrite.size() < Move(row, column).size())
        for (int c = cursor_column_; c < column; ++c) PutCell(At(want, row, c), row, c);
    }

    // A run of one look: erased, repeated, or written out.
    // A run to the last column of a terminal that wraps at once goes cell by cell.
    const bool wraps_at_once = last == columns_ && caps_.am && !caps_.xenl;
    if (n >= 3 && !wraps_at_once && pen_known_) {
      const Pen pen = PenFor(cell);
      const std::size_t written = PenChange(pen_, pen).size() + static_cast<std::size_t>(n) * Glyph(cell.glyph).size();
      // Erasing fills with the pen's background (bce), or with the terminal's own; past the
      // page's right edge only the terminal's own may show.
      const bool blank = cell.glyph == U' ' && !cell.pen.reverse;
      const bool fills_right = caps_.bce || cell.pen.background == -1;
      const bool to_end = last == kColumns && Shows(caps_.el) && (columns_ == kColumns || cell.pen.background == -1);
      std::string erase;
      std::size_t erase_cost = 0;
      if (blank && fills_right && (to_end || Shows(caps_.ech))) {
        erase = to_end ? caps_.el : Expand(caps_.ech, n);
        erase_cost = PenChange(pen_, pen).size() + erase.size() + (to_end ? 0 : 3);  // and a move past the run
      }
      std::string repeat;
      if (rep_takes_glyph_ && Repeatable(cell.glyph)) repeat = Glyph(cell.glyph) + Expand(caps_.rep, 'x', n).substr(1);
      const std::size_t repeat_cost = repeat.empty() ? written : PenChange(pen_, pen).size() + repeat.size();
      if (!erase.empty() && erase_cost < written && erase_cost <= repeat_cost) {
        MoveTo(row, column);
        SetPen(pen);
        out_ += erase;
        const ScreenCell fill = Fill();
        for (int c = column; c <= (to_end ? kColumns : last); ++c) At(shown_, row, c) = fill;
        column = last + 1;
        continue;
      }
      if (repeat_cost < written) {
        MoveTo(row, column);
        SetPen(pen);
        out_ += repeat;
        const ScreenCell drawn = CanonicalCell(cell.glyph, pen_);
        for (int c = column; c <= last; ++c) At(shown_, row, c) = drawn;
        // Past the last column a wrap is pending; and libvterm wraps the next character after
        // a repeat that ends one short of it, so the cursor is not trusted there either.
        cursor_column_ = last + 1 >= columns_ ? 0 : last + 1;
        column = last + 1;
        continue;
      }
    }
    for (int c = column; c <= last; ++c) {
      if (At(shown_, row, c) == At(want, row, c)) continue;
      MoveTo(row, c);
      PutCell(At(want, row, c), row, c);
    }
    column = last + 1;
  }
}

// A terminal that wraps at once (am without xenl) takes the cursor to the next row after a
// character in the last column, scrolling where that row is the scroll region's bottom. So
// such a character is never written at the region's bottom: there the region is first made
// the whole screen, and the screen's bottom right corner is written with autowrap off, or
// written one to the left and pushed right by an inserted blank. After it the cursor is taken
// as unknown: terminals set to such an entry often wrap late after all (TERM=ansi in xterm).
void Renderer::PutCell(const ScreenCell& cell, int row, int column) {
  const bool wraps_at_once = column == columns_ && caps_.am && !caps_.xenl;
  const bool bottom_right = wraps_at_once && row == rows_;
  if (wraps_at_once && !bottom_right && Shows(caps_.csr) && (region_bottom_ == row || region_bottom_ == 0)) {
    out_ += Expand(caps_.csr, 0, rows_ - 1);
    region_top_ = 1;
    region_bottom_ = rows_;
    cursor_row_ = cursor_column_ = 1;
  }
  if (bottom_right && !Shows(caps_.rmam)) {
    const std::string insert = Shows(caps_.ich1) ? caps_.ich1 : Expand(caps_.ich, 1);
    if (insert.empty() || column < 2) return;  // it would scroll the screen: left as it is
    const ScreenCell left = At(shown_, row, column - 1);
    MoveTo(row, column - 1);
    SetPen(PenFor(cell));
    out_ += Glyph(cell.glyph);
    At(shown_, row, column) = CanonicalCell(cell.glyph, pen_);
    cursor_column_ = column;
    MoveTo(row, column - 1);
    out_ += insert;
    SetPen(PenFor(left));
    out_ += Glyph(left.glyph);
    At(shown_, row, column - 1) = CanonicalCell(left.glyph, pen_);
    cursor_column_ = column;
    return;
  }
  MoveTo(row, column);
  SetPen(PenFor(cell));
  if (bottom_right) out_ += caps_.rmam;
  out_ += Glyph(cell.glyph);
  if (bottom_right) out_ += caps_.smam;
  At(shown_, row, column) = CanonicalCell(cell.glyph, pen_);
  cursor_column_ = column + 1 > columns_ || bottom_right ? 0 : column + 1;
  if (wraps_at_once && !bottom_right) cursor_row_ = 0;
}

Pen Renderer::PenFor(const ScreenCell& cell) const {
  if (pen_known_ && cell.glyph == U' ' && !cell.pen.reverse && !pen_.reverse)
    return Pen{pen_.foreground, cell.pen.background, pen_.bold, pen_.dim, pen_.blink, false};
  return cell.pen;
}

// In code page 437 a control code's glyph goes as CTerm draws it, or, on a terminal not known to
// (one that acts on those bytes or drops them), as the nearest printable character.
std::string Renderer::Glyph(char32_t glyph) const {
  if (!caps_.cp437) return Utf8(glyph);
  const std::uint8_t code = UnicodeToCp437(glyph).value_or('?');
  const char byte = static_cast<char>(code);
  if (code >= 0x20 && code != 0x7F) return std::string(1, byte);
  if (!caps_.cterm_controls) return std::string(1, Cp437Printable(code));
  // The seven CTerm acts on (BEL, BS, HT, LF, FF, CR, ESC) as NUL and the byte in doorway mode,
  // switched off again at once (SyncTERM sends other keys in it).
  static constexpr std::string_view kActedOn = "\x07\x08\x09\x0A\x0C\x0D\x1B";
  if (kActedOn.find(byte) == std::string_view::npos) return std::string(1, byte);
  return std::string("\x1b[=255h") + '\0' + byte + "\x1b[=255l";
}

void Renderer::PlaceCursor(const CursorState& cursor) {
  if (!cursor.Visible()) return;
  MoveTo(std::clamp(cursor.row, 1, kRows), std::clamp(cursor.column, 1, kColumns));
  if (cursor_visible_ != 1) {
    out_ += caps_.cnorm;
    cursor_visible_ = 1;
    cursor_shape_ = 0;  // cnorm may reset the shape: send it again
  }
  const int top = cursor.start_line & 0x1F;
  const int bottom = cursor.end_line & 0x1F;
  const bool tall = top > bottom || bottom - top + 1 >= 3;
  const int shape = tall ? kBlinkingBlock : kBlinkingUnderline;
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  if (Shows(caps_.Ss)) out_ += Expand(caps_.Ss, shape);
  else if (tall) out_ += caps_.cvvis;
}

// The shortest way from where the cursor is to (row, column), by absolute or relative moves.
std::string Renderer::Move(int row, int column) const {
  std::string best = Expand(caps_.cup, row - 1, column - 1);
  if (row == 1 && column == 1 && Shows(caps_.home) && caps_.home.size() < best.size()) best = caps_.home;
  if (cursor_row_ == 0) return best;

  std::string vertical;
  if (row != cursor_row_) {
    const int dr = row - cursor_row_;
    // cud1 is often a line feed, which scrolls at a region's edge and may bring a carriage
    // return along: cud is used instead.
    std::string relative;
    if (dr < 0) relative = Shows(caps_.cuu1) && (-dr <= 2 || !Shows(caps_.cuu)) ? Repeated(caps_.cuu1, -dr) : Expand(caps_.cuu, -dr);
    else relative = Expand(caps_.cud, dr);
    const std::string absolute = Expand(caps_.vpa, row - 1);
    if (relative.empty()) vertical = absolute;
    else if (absolute.empty()) vertical = relative;
    else vertical = Shortest(relative, absolute);
    if (vertical.empty()) return best;
  }

  std::string horizontal;
  if (column != cursor_column_) {
    std::string options[3];
    options[0] = Expand(caps_.hpa, column - 1);
    if (Shows(caps_.cr)) {
      options[1] = caps_.cr;
      if (column > 1) {
        const std::string forward = Expand(caps_.cuf, column - 1);
        options[1] = forward.empty() ? std::string() : options[1] + forward;
      }
    }
    if (cursor_column_ > 0) {
      const int dc = column - cursor_column_;
      if (dc > 0) {
        const std::string many = Expand(caps_.cuf, dc);
        const std::string ones = Shows(caps_.cuf1) && dc <= 4 ? Repeated(caps_.cuf1, dc) : std::string();
        options[2] = many.empty() ? ones : ones.empty() ? many : Shortest(many, ones);
      } else {
        const std::string many = Expand(caps_.cub, -dc);
        const std::string ones = Shows(caps_.cub1) && -dc <= 4 ? Repeated(caps_.cub1, -dc) : std::string();
        options[2] = many.empty() ? ones : ones.empty() ? many : Shortest(many, ones);
      }
    }
    for (const std::string& option : options)
      if (!option.empty() && (horizontal.empty() || option.size() < horizontal.size())) horizontal = option;
    if (horizontal.empty()) return best;
  }
  const std::string relative = vertical + horizontal;
  return relative.size() < best.size() ? relative : best;
}

void Renderer::MoveTo(int row, int column) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  out_ += Move(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

std::string Renderer::PenChange(const Pen& from, const Pen& to) const {
  if (pen_known_ && from == to) return {};
  if (!caps_.ansi_sgr) {
    std::string out = caps_.sgr0;
    if (to.bold) out += caps_.bold;
    if (to.dim) out += caps_.dim;
    if (to.blink) out += caps_.blink;
    if (to.reverse) out += caps_.rev;
    if (to.foreground >= 0) out += Expand(caps_.setaf, to.foreground);
    if (to.background >= 0) out += Expand(caps_.setab, to.background);
    return out;
  }
  const auto colour = [this](int value, bool foreground) {
    if (value < 0) return std::string(foreground ? "39" : "49");
    if (depth_ == ColourDepth::Direct) return std::string(foreground ? "38;2;" : "48;2;") + RgbParameters(value);
    if (value < 8) return std::to_string((foreground ? 30 : 40) + value);
    if (value < 16) return std::to_string((foreground ? 90 : 100) + value - 8);
    return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(value);
  };
  const auto join = [](const std::vector<std::string>& parameters) {
    std::string out = "\x1b[";
    for (std::size_t i = 0; i < parameters.size(); ++i) out += (i ? ";" : "") + parameters[i];
    return out + "m";
  };

  std::vector<std::string> reset{"0"};
  if (to.bold) reset.push_back("1");
  if (to.dim) reset.push_back("2");
  if (to.blink) reset.push_back("5");
  if (to.reverse) reset.push_back("7");
  if (to.foreground >= 0) reset.push_back(colour(to.foreground, true));
  if (to.background >= 0) reset.push_back(colour(to.background, false));
  const std::string from_scratch = join(reset);
  if (!pen_known_) return from_scratch;

  std::vector<std::string> changes;
  if ((from.bold && !to.bold) || (from.dim && !to.dim)) {
    changes.push_back("22");
    if (to.bold) changes.push_back("1");
    if (to.dim) changes.push_back("2");
  } else {
    if (to.bold && !from.bold) changes.push_back("1");
    if (to.dim && !from.dim) changes.push_back("2");
  }
  if (to.blink != from.blink) changes.push_back(to.blink ? "5" : "25");
  if (to.reverse != from.reverse) changes.push_back(to.reverse ? "7" : "27");
  if (to.foreground != from.foreground) changes.push_back(colour(to.foreground, true));
  if (to.background != from.background) changes.push_back(colour(to.background, false));
  const std::string step = join(changes);
  // Without the SGR codes that turn one thing off, a step may only add.
  const bool only_adds = (!from.bold || to.bold) && (!from.dim || to.dim) && (!from.blink || to.blink) &&
                         (!from.reverse || to.reverse) && (to.foreground >= 0 || from.foreground < 0) &&
                         (to.background >= 0 || from.background < 0);
  if (!caps_.sgr_turns_off && !only_adds) return from_scratch;
  return step.size() <= from_scratch.size() ? step : from_scratch;
}

void Renderer::SetPen(const Pen& pen) {
  out_ += PenChange(pen_, pen);
  pen_ = pen;
  pen_known_ = true;
}

}  // namespace dravapp
