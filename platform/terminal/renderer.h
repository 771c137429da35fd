// The terminal's screen as the program last drew it, and the bytes that bring it to a new page:
// only what changed, with the pen kept between frames, the cheapest cursor moves, bands of
// rows scrolled rather than redrawn, runs erased or repeated where that is shorter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_page.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/terminal_caps.h"

namespace dravapp {

// The terminal's graphic rendition: colours (-1 the terminal's own) and attributes.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool dim = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// A cell as the terminal shows it. Cells are kept in a canonical form in which a blank's
// foreground and attributes, which do not show, are left out, so equal means looks the same.
struct ScreenCell {
  char32_t glyph = U' ';
  Pen pen;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

ScreenCell CanonicalCell(char32_t glyph, const Pen& pen);

class Renderer {
 public:
  Renderer(TerminalCaps caps, ColourDepth depth);
  // Another colour model from now on; the next frame repaints.
  void SetDepth(ColourDepth depth);
  // What the terminal was found to take (an answer told more than the table knew). What it
  // shows stays as the renderer has it: Invalidate() where the new table draws a cell otherwise.
  void SetCaps(TerminalCaps caps);

  // The terminal's size; what it shows is unknown from now on, so the next frame repaints.
  void Resize(int rows, int columns);
  // The terminal's contents are unknown (after a suspend, say): the next frame repaints.
  void Invalidate();

  // The bytes that make the terminal show `page` and `cursor`, for one write. The page sits
  // at the top left; a larger terminal's other cells stay blank.
  std::string Frame(const TextPage& page, const CursorState& cursor);
  // How many of the page's rows the last frame changed (all of them for a repaint).
  int RowsChanged() const { return rows_changed_; }
  // A few lines of plain text on a cleared screen, cursor hidden (the window is too small);
  // the next frame repaints.
  std::string Notice(const std::vector<std::string>& lines);
  // Bytes that give the terminal's own pen, scroll region and cursor back.
  std::string Release();

  // What the terminal shows now, by the renderer's account (for tests).
  const ScreenCell& Shown(int column, int row) const;
  ColourDepth Depth() const { return depth_; }
  // How the page's cells look on this terminal.
  ScreenCell CellOf(const Cell& cell) const;

 private:
  static constexpr int kCells = kColumns * kRows;
  using Grid = std::array<ScreenCell, static_cast<std::size_t>(kCells)>;

  void SetLooks();
  void Repaint(const Grid& want);
  void Scroll(const Grid& want);
  bool ScrollOnce(const Grid& want);
  void ApplyScroll(int top, int bottom, int shift);
  void ShiftRow(const Grid& want, int row);
  void DrawRow(const Grid& want, int row);
  void PutCell(const ScreenCell& cell, int row, int column);
  void PlaceCursor(const CursorState& cursor);

  std::string Move(int row, int column) const;
  void MoveTo(int row, int column);
  std::string PenChange(const Pen& from, const Pen& to) const;
  void SetPen(const Pen& pen);
  // The pen to draw `cell` with: the current one wherever it shows the same.
  Pen PenFor(const ScreenCell& cell) const;
  // Erasing fills with the pen's background, or the terminal's own where it has no bce; the
  // pen may need a change first so that the fill is a known, drawable blank.
  void PrepareFill(bool terminal_background);
  ScreenCell Fill() const;
  std::string Glyph(char32_t glyph) const;
  // Whether `rep` can be trusted to repeat `glyph` on this terminal.
  bool Repeatable(char32_t glyph) const;
  bool LargerThanPage() const { return rows_ > kRows || columns_ > kColumns; }

  ScreenCell& At(Grid& grid, int row, int column) const {
    return grid[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  const ScreenCell& At(const Grid& grid, int row, int column) const {
    return grid[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }

  TerminalCaps caps_;
  ColourDepth depth_;
  std::array<ScreenCell, 256> looks_{};  // by attribute byte
  bool rep_takes_glyph_ = false;         // rep is "character, then repeat it"

  int rows_ = kRows;
  int columns_ = kColumns;
  Grid shown_{};
  bool valid_ = false;
  Pen pen_;
  bool pen_known_ = false;
  int cursor_row_ = 0;     // 0: unknown
  int cursor_column_ = 0;  // 0: unknown (a pending wrap, or after a command that may move it)
  int region_top_ = 0;     // the scroll region; 0: unknown
  int region_bottom_ = 0;
  int cursor_visible_ = -1;  // -1: unknown
  int cursor_shape_ = 0;     // DECSCUSR shape sent; 0: unknown
  int rows_changed_ = 0;     // by the last frame
  std::string out_;
};

}  // namespace dravapp
