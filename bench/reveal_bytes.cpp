// Yardsticks for the bytes a reveal sends to the terminal: a whole session runs on the virtual
// host, each reveal's 25 steps are picked out of its frames, and every step is priced as a naive
// full repaint would send it and as the least a terminal could be sent. bench/pty_bench.py sets
// these beside the bytes really written to a pty.
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/terminal/colours.h"
#include "platform/virtual/virtual_host.h"
#include "shell/program.h"

namespace dravapp {
namespace {

constexpr Millis kRevealStep{50};
constexpr int kRevealSteps = 25;
// The shortest SGR that changes a colour: ESC [ 3 n m.
constexpr long kLeastColourChange = 5;
// The depth the terminal host picks on xterm-256color.
constexpr ColourDepth kDepth = ColourDepth::Palette256;

struct Look {
  int foreground;  // -1 where only the background shows: a space, or a glyph drawn as a blank
  int background;
  bool blink;
  friend bool operator==(const Look&, const Look&) = default;
};

// What the terminal shows of a cell: its glyph and the colours that can be seen.
struct Shown {
  char32_t glyph;
  Look look;
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownOf(const Cell& cell) {
  const TerminalLook look = LookOf(cell.attr, kDepth);
  const char32_t glyph = look.blank ? U' ' : Cp437ToUnicode(cell.ch);
  const bool blank = glyph == U' ';
  return Shown{glyph, Look{blank ? -1 : look.foreground, look.background, !blank && look.blink}};
}

long Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

struct Price {
  long naive = 0;          // every cell with its colour codes, every step
  long repaint = 0;        // every cell, colour codes only where the colour changes
  long cells_1byte = 0;    // changed cells only: a byte a glyph, 5 a colour change
  long cells_utf8 = 0;     // the same with each glyph in UTF-8
  long scrolled_utf8 = 0;  // as cells_utf8, where a row may also be the one above or below scrolled
  int steps = 0;
};

// The changed cells of `now` against `before`, in the order a terminal would be sent them.
void PriceChanges(const TextPage& before, const TextPage& now, Price& price, Look& pen) {
  for (int i = 0; i < kColumns * kRows; ++i) {
    const Shown was = ShownOf(before.cells[static_cast<std::size_t>(i)]);
    const Shown is = ShownOf(now.cells[static_cast<std::size_t>(i)]);
    if (was == is) continue;
    price.cells_1byte += 1;
    price.cells_utf8 += Utf8Length(is.glyph);
    if (!(is.look == pen)) {
      price.cells_1byte += kLeastColourChange;
      price.cells_utf8 += kLeastColourChange;
      pen = is.look;
    }
  }
}

// Cells of row `row` of `now` that differ from row `from` of `before` (1-based rows), in UTF-8
// bytes plus colour changes within the row.
long RowCost(const TextPage& before, int from, const TextPage& now, int row) {
  long bytes = 0;
  Look pen{-2, -2, false};
  for (int column = 1; column <= kColumns; ++column) {
    const Shown is = ShownOf(now.At(column, row));
    if (from >= 1 && from <= kRows && ShownOf(before.At(column, from)) == is) continue;
    bytes += Utf8Length(is.glyph);
    if (!(is.look == pen)) {
      bytes += kLeastColourChange;
      pen = is.look;
    }
  }
  return bytes;
}

// Scrolling moves whole rows for a few bytes, so a row may be had from the row above or below
// it in the last frame; the scroll commands themselves are not counted.
long ScrolledCost(const TextPage& before, const TextPage& now) {
  long best = -1;
  for (int shift : {-1, 0, 1}) {
    long total = 0;
    for (int row = 1; row <= kRows; ++row)
      total += std::min(RowCost(before, row, now, row), RowCost(before, row + shift, now, row));
    if (best < 0 || total < best) best = total;
  }
  return best;
}

void PriceRepaint(const TextPage& now, Price& price) {
  price.naive += 3;  // ESC [ H
  price.repaint += 3;
  int attr = -1;
  for (const Cell& cell : now.cells) {
    const TerminalLook look = LookOf(cell.attr, kDepth);
    const long sgr = static_cast<long>(SgrOf(look, kDepth).size());
    const long glyph = Utf8Length(look.blank ? U' ' : Cp437ToUnicode(cell.ch));
    price.naive += sgr + glyph;
    price.repaint += glyph + (cell.attr != attr ? sgr : 0);
    attr = cell.attr;
  }
}

// A reveal is 25 frames 50 ms apart; the frame before them is the screen it covers.
std::vector<std::pair<std::size_t, std::size_t>> FindReveals(const std::vector<Frame>& frames) {
  std::vector<std::pair<std::size_t, std::size_t>> reveals;
  std::size_t i = 0;
  while (i < frames.size()) {
    std::size_t end = i;
    while (end + 1 < frames.size() && frames[end + 1].at - frames[end].at == kRevealStep) ++end;
    if (end - i + 1 >= kRevealSteps) {
      reveals.emplace_back(i, i + kRevealSteps);
      i += kRevealSteps;
    } else {
      i = end + 1;
    }
  }
  return reveals;
}

int Run() {
  // Menu -> ansi form, fourteen answers, the key prompt, back at the menu, Escape: the same
  // journey as the pty run, with answers so that the file is written.
  VirtualHost host;
  host.Press(keys::Enter);
  for (int field = 0; field < 14; ++field) host.Type("answer " + std::to_string(field + 1)).Press(keys::Enter);
  host.Press(keys::Char(' ')).Press(keys::Escape);
  try {
    RunProgram(host);
  } catch (const ScriptEnded&) {
    std::fprintf(stderr, "reveal_bytes: the session waited for more input than it was given\n");
    return 1;
  }

  const std::vector<Frame>& frames = host.Frames();
  const TextPage blank;
  const char* names[] = {"title", "ansi form", "title again", "closing"};
  const auto reveals = FindReveals(frames);
  std::printf("# reveal naive repaint cells_1byte cells_utf8 scrolled_utf8 steps\n");
  for (std::size_t r = 0; r < reveals.size(); ++r) {
    Price price;
    Look pen{-2, -2, false};
    for (std::size_t f = reveals[r].first; f < reveals[r].second; ++f) {
      // The first reveal covers the blank screen the terminal starts with.
      const TextPage& before = f == 0 ? blank : frames[f - 1].page;
      PriceRepaint(frames[f].page, price);
      PriceChanges(before, frames[f].page, price, pen);
      price.scrolled_utf8 += ScrolledCost(before, frames[f].page);
      ++price.steps;
    }
    std::printf("reveal\t%s\t%ld\t%ld\t%ld\t%ld\t%ld\t%d\n", r < 4 ? names[r] : "?", price.naive, price.repaint,
                price.cells_1byte, price.cells_utf8, price.scrolled_utf8, price.steps);
  }
  return reveals.size() == 4 ? 0 : 1;
}

}  // namespace
}  // namespace dravapp

int main() {
  // The session writes its application file; keep it out of the caller's folder.
  char scratch[] = "/tmp/dravapp-reveal-bytes-XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) return 1;
  const int status = dravapp::Run();
  std::filesystem::remove_all(scratch);
  return status;
}
