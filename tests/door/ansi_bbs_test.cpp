// The renderer with the ANSI-BBS table, played into SyncTERM as the tests play it (a wrap as soon
// as the last column is written, no scroll region): every page lands cell for cell, the bottom
// right corner included, and nothing scrolls; the control codes' glyphs are drawn as CTerm draws
// them, or as look-alikes where the terminal is not known to.
#include "platform/door/ansi_bbs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "door/played_syncterm.h"
#include "platform/terminal/renderer.h"

namespace dravapp {
namespace {

using testing::PlayedSyncterm;

// Every code page 437 character in every attribute the PC's blink mode has, over the whole page.
TextPage EveryCharacter(int seed) {
  TextPage page;
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int i = (row - 1) * kColumns + column - 1;
      page.At(column, row) = Cell{static_cast<std::uint8_t>((i + seed) % 256), static_cast<std::uint8_t>(random() % 256)};
    }
  }
  return page;
}

bool Blank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0 || ForegroundOf(cell.attr) == BackgroundOf(cell.attr); }

// The cells as the played terminal shows them against the page: -1 when all match, else the
// first cell that does not, counted from 0.
int FirstWrong(const PlayedSyncterm& screen, const TextPage& page, bool real_controls) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell want = page.At(column, row);
      const Cell& got = screen.At(column, row);
      const bool control = want.ch < 0x20 || want.ch == 0x7F;
      bool same;
      if (Blank(want)) same = BackgroundOf(got.attr) == BackgroundOf(want.attr) && Blank(got);
      else if (control && !real_controls) same = got.attr == want.attr && got.ch >= 0x20 && got.ch != 0x7F;
      else same = got.ch == want.ch && got.attr == want.attr;
      if (!same) return (row - 1) * kColumns + column - 1;
    }
  }
  return -1;
}

TEST(AnsiBbs, EveryCharacterAndColourLandsCellForCellWithoutAScroll) {
  for (const bool cterm : {false, true}) {
    Renderer renderer(cterm ? CtermCaps() : AnsiBbsCaps(), ColourDepth::Eight);
    PlayedSyncterm screen;
    CursorState cursor;
    cursor.start_line = CursorState::kCursorOff;
    for (int seed = 0; seed < 12; ++seed) {
      const TextPage page = EveryCharacter(seed * 37);
      std::string answers;
      screen.Take(renderer.Frame(page, cursor), answers);
      EXPECT_EQ(FirstWrong(screen, page, cterm), -1) << "frame " << seed << (cterm ? " (CTerm)" : "") << "\n" << screen.Text();
      EXPECT_EQ(screen.Scrolls(), 0);
      EXPECT_EQ(screen.StrayControls(), 0);
      EXPECT_EQ(screen.UnknownSgr(), 0);
    }
  }
}

// Rows that move up and down the page, as a reveal moves them: scrolled by deleting and
// inserting lines on CTerm, drawn again elsewhere; the same screen either way.
TEST(AnsiBbs, RowsThatMoveLandWhereThePageHasThem) {
  for (const bool cterm : {false, true}) {
    Renderer renderer(cterm ? CtermCaps() : AnsiBbsCaps(), ColourDepth::Eight);
    PlayedSyncterm screen;
    CursorState cursor;
    cursor.start_line = CursorState::kCursorOff;
    const TextPage art = EveryCharacter(5);
    std::size_t bytes = 0;
    for (const int shift : {0, 3, 7, 12, 24, 10, 2, 0}) {
      TextPage page;
      for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
          if (row + shift <= kRows) page.At(column, row) = art.At(column, row + shift);
      std::string answers;
      const std::string frame = renderer.Frame(page, cursor);
      bytes += frame.size();
      screen.Take(frame, answers);
      EXPECT_EQ(FirstWrong(screen, page, cterm), -1) << "shift " << shift << (cterm ? " (CTerm)" : "") << "\n" << screen.Text();
      EXPECT_EQ(screen.Scrolls(), 0);
      EXPECT_EQ(screen.StrayControls(), 0);
    }
    RecordProperty(cterm ? "cterm_bytes" : "ansi_bbs_bytes", static_cast<int>(bytes));
  }
}

}  // namespace
}  // namespace dravapp
