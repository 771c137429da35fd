// Drawing the text page dot by dot, only the cells whose look changed.
#include "platform/browser/vga_screen.h"

#include <algorithm>

#include "platform/pc/vga_font.h"
#include "platform/pc/palette.h"

namespace dravapp {

namespace {

constexpr std::int64_t kTextBlinkFrames = 16;

// Whole frames since the clock's zero, with the fraction cut off: at 1000 ms and about 14.268 ms a
// frame this is frame 70.
std::int64_t FrameAt(VgaScreen::Millis now) { return static_cast<std::int64_t>(static_cast<double>(now.count()) / kVgaFrame_ms); }
// Even runs of `frames` are on, odd ones off, so time 0 starts in the on phase; frame 70 in runs
// of 16 is run 4, on.
bool PhaseOn(VgaScreen::Millis now, std::int64_t frames) { return (FrameAt(now) / frames) % 2 == 0; }

// The line and block characters C0h-DFh fill the ninth dot with their eighth; the rest leave
// it blank.
bool RepeatsEighthDot(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// Canvas RGBA in memory order: as a little-endian word, 0xAABBGGRR.
std::uint32_t Rgba(std::uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

bool PageBlinks(const TextPage& page) {
  return std::any_of(page.cells.begin(), page.cells.end(), [](const Cell& c) { return BlinksIn(c.attr); });
}

}  // namespace

std::optional<CursorLines> EmulatedCursor(const CursorState& cursor) {
  if (!cursor.Visible()) return std::nullopt;
  // Only the low five bits count as a line number, so both ends lie in 0-31 before the tests
  // below.
  int top = cursor.start_line & 0x1F;
  int bottom = cursor.end_line & 0x1F;
  // Shapes for the CGA's 8-line cell scale to the 16 lines (the VGA BIOS's cursor emulation).
  if (top < 8 && bottom < 8) {
    constexpr int kScale = kCellHeight_lines / 8;
    // A two-line shape stays two lines thick at its scaled bottom: 6-7 becomes 14-15. Other shapes
    // start on the second line of their scaled pair: 0-7 becomes 1-15, and 7-7 becomes 15-15.
    top = bottom == top + 1 ? (bottom + 1) * kScale - 2 : (top + 1) * kScale - 1;
    bottom = (bottom + 1) * kScale - 1;
  }
  if (top > bottom || top >= kCellHeight_lines) return std::nullopt;
  return CursorLines{top, std::min(bottom, kCellHeight_lines - 1)};
}

std::optional<CursorBox> CursorBoxOf(const TextPage& page, const CursorState& cursor) {
  const std::optional<CursorLines> lines = EmulatedCursor(cursor);
  if (!lines) return std::nullopt;
  const int column = std::clamp(cursor.column, 1, kColumns);
  const int row = std::clamp(cursor.row, 1, kRows);
  const int first_line = (row - 1) * kCellHeight_lines;
  const int top = PixelRowOf(first_line + lines->top);
  const int bottom = PixelRowOf(first_line + lines->bottom + 1);
  return CursorBox{{(column - 1) * kCellWidth_dots, top, kCellWidth_dots, bottom - top},
                   VgaRgbWord(ForegroundOf(page.At(column, row).attr))};
}

VgaScreen::VgaScreen() : pixels_(static_cast<std::size_t>(kScreenWidth_px * kScreenHeight_px), Rgba(VgaRgbWord(Black))) {}

std::uint32_t VgaScreen::PixelAt(int x, int y) const {
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y * kScreenWidth_px + x)];
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

void VgaScreen::DrawCell(int index, const Look& look) {
  const int column = index % kColumns;
  const int row = index / kColumns;
  const std::uint32_t fg = Rgba(VgaRgbWord(look.foreground));
  const std::uint32_t bg = Rgba(VgaRgbWord(look.background));
  const std::uint8_t* glyph = &kVgaFont[static_cast<std::size_t>(look.ch) * kGlyphLines];
  for (int line = 0; line < kCellHeight_lines; ++line) {
    std::uint32_t dots[kCellWidth_dots];
    // The glyph's high bit is its leftmost dot.
    for (int dot = 0; dot < 8; ++dot) dots[dot] = ((glyph[line] << dot) & 0x80) != 0 ? fg : bg;
    dots[8] = RepeatsEighthDot(look.ch) && (glyph[line] & 1) != 0 ? fg : bg;
    const int scan_line = row * kCellHeight_lines + line;
    for (int y = PixelRowOf(scan_line); y < PixelRowOf(scan_line + 1); ++y)
      std::copy(dots, dots + kCellWidth_dots,
                pixels_.begin() + static_cast<std::ptrdiff_t>(y * kScreenWidth_px + column * kCellWidth_dots));
  }
}

// The result is one box around all redrawn cells, so it may take in unchanged ones: changes in two
// opposite corners return the whole picture.
PixelRect VgaScreen::Draw(const TextPage& page, Millis now) {
  const bool text_on = PhaseOn(now, kTextBlinkFrames);
  int left = kColumns, right = -1, top = kRows, bottom = -1;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const Cell& cell = page.cells[static_cast<std::size_t>(i)];
    Look look{cell.ch, ForegroundOf(cell.attr), BackgroundOf(cell.attr)};
    // The off phase is part of the look compared below, so a phase change redraws blinking cells
    // without any record of the last phase.
    if (BlinksIn(cell.attr) && !text_on) look.foreground = look.background;
    Look& shown = shown_[static_cast<std::size_t>(i)];
    // Until the first pass is done `shown_` holds only defaults, so every cell is drawn and the
    // first rectangle is the full picture.
    if (drawn_ && shown == look) continue;
    shown = look;
    DrawCell(i, look);
    left = std::min(left, i % kColumns);
    right = std::max(right, i % kColumns);
    top = std::min(top, i / kColumns);
    bottom = std::max(bottom, i / kColumns);
  }
  drawn_ = true;
  if (right < 0) return {};
  const int y0 = PixelRowOf(top * kCellHeight_lines);
  const int y1 = PixelRowOf((bottom + 1) * kCellHeight_lines);
  return {left * kCellWidth_dots, y0, (right - left + 1) * kCellWidth_dots, y1 - y0};
}

std::optional<VgaScreen::Millis> VgaScreen::NextBlinkChange(const TextPage& page, Millis now) const {
  if (!PageBlinks(page)) return std::nullopt;
  // The first frame of the next run: at 1000 ms, frame 70 gives frame 80, due at 1141.4 ms and
  // returned as 1142.
  const std::int64_t next_frame = (FrameAt(now) / kTextBlinkFrames + 1) * kTextBlinkFrames;
  // Round up, so the wake lands inside the new phase.
  return Millis{static_cast<std::int64_t>(static_cast<double>(next_frame) * kVgaFrame_ms) + 1};
}

}  // namespace dravapp
