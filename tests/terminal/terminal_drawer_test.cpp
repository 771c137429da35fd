// The terminal drawer over a fake link to a terminal of the test's own, which plays what the
// drawer writes and answers as xterm, st, Alacritty 0.11 and mlterm do: the start-up questions
// go out at once with the first frame, the 16 colours are pinned one sequence each and believed
// only where the check says they took, the user's palette and cursor style come back on every
// way out (the end, a suspend, a crash), and frames of more than a row go inside synchronized
// output where the terminal has it.
#include "platform/terminal/terminal_drawer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <termios.h>

#include "platform/pc/palette.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/link_pacer.h"
#include "platform/terminal/terminal_setup.h"
#include "support/played_terminal.h"

namespace dravapp {
namespace {

using Clock = std::chrono::steady_clock;

using testing::Kind;
using testing::Rgb;
using testing::PlayedTerminal;
using testing::kAlacritty;
using testing::kMlterm;
using testing::kMute;
using testing::kSetsIgnored;
using testing::kSt;
using testing::kXterm;

// The drawer, the set-up it records its modes in, and the terminal, on a clock of the test's.
struct Rig {
  explicit Rig(Kind kind, const char* term = "xterm-256color", ColourDepth depth = ColourDepth::Palette256)
      : terminal(kind), setup(termios{}) {
    const std::optional<TerminalCaps> caps = TerminalCaps::Of(term);
    EXPECT_TRUE(caps);
    drawer = MakeTerminalDrawer(setup, caps.value_or(TerminalCaps{}), depth, TerminalSize{80, 25},
                                DrawerLink{[this](const std::string& bytes) { terminal.Play(bytes); }, [this] { return now; }});
  }
  ~Rig() {
    drawer.reset();
    setup.GiveBack();
  }

  // The terminal's answers reach the drawer a byte a read, as the host's input hands them on.
  void Answer() {
    for (std::string answers = terminal.TakeAnswers(); !answers.empty(); answers = terminal.TakeAnswers()) {
      for (const char byte : answers) {
        std::vector<TerminalEvent> events;
        parser.Feed(std::string_view(&byte, 1), events);
        for (const TerminalEvent& event : events) {
          ASSERT_TRUE(std::holds_alternative<TerminalAnswer>(event));
          drawer->Answered(std::get<TerminalAnswer>(event));
          EXPECT_NE(drawer->Width(), WidthVerdict::Wide);
        }
      }
    }
  }

  // The start: the questions and the first frame, then as long as the start-up wait.
  void Start() {
    drawer->AskAtStart();
    first_frame_at = terminal.Played().size();
    drawer->Draw(page, cursor);
    drew_first = terminal.Played().size() > first_frame_at;  // at once, before any answer
    Answer();
    now += LinkPacer::kFirstAnswerWait + std::chrono::milliseconds(10);
    drawer->Poll();
    Answer();
  }

  // A full repaint of the page as it is drawn now.
  std::string Repaint() {
    const std::size_t from = terminal.Played().size();
    drawer->Forget();
    drawer->Draw(page, cursor);
    Answer();
    return terminal.Played().substr(from);
  }

  PlayedTerminal terminal;
  TerminalSetup setup;
  std::unique_ptr<PageDrawer> drawer;
  TerminalInput parser;
  Clock::time_point now{};
  TextPage page;
  CursorState cursor;
  std::size_t first_frame_at = 0;
  bool drew_first = false;
};

TextPage ColouredPage() {
  TextPage page;
  for (int i = 0; i < kColumns * kRows; ++i)
    page.cells[static_cast<std::size_t>(i)] = Cell{static_cast<std::uint8_t>('A' + i % 26),
                                                   static_cast<std::uint8_t>(MakeAttribute(static_cast<std::uint8_t>(i % 16), static_cast<std::uint8_t>((i / 16) % 8)))};
  return page;
}

bool PaletteIs(const PlayedTerminal& terminal, bool pc) {
  for (int i = 0; i < 16; ++i) {
    const Rgb want = pc ? VgaRgbWord(static_cast<std::uint8_t>(PcColourOfAnsi(i & 7) | (i & 8))) : terminal.UserEntry(i);
    if (terminal.Entry(i) != want) return false;
  }
  return true;
}

TEST(TerminalDrawer, PinsThePaletteWhereItTakesAndGivesTheUsersBack) {
  struct Case {
    Kind kind;
    bool pinned;      // drawn with the 16 pinned colours
    bool style_back;  // the cursor style comes back as reported (else DECSCUSR 0)
  };
  const Case cases[] = {
      {kXterm, true, true},        {kSt, true, false},          {kAlacritty, true, false},
      {kMlterm, true, false},      {kSetsIgnored, false, true}, {kMute, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    Rig rig(c.kind);
    rig.page = ColouredPage();
    rig.Start();
    EXPECT_TRUE(rig.drew_first);
    // Each colour in a sequence of its own.
    EXPECT_EQ(rig.terminal.Played().find("\x1b]4;0;rgb:00/00/00;"), std::string::npos);
    if (c.kind.sets && c.kind.palette) {  // a terminal that never told its colours keeps them
      EXPECT_TRUE(PaletteIs(rig.terminal, true));
    }
    const std::string repaint = rig.Repaint();
    EXPECT_EQ(repaint.find("38;5;") == std::string::npos, c.pinned) << "the 256 palette's codes";

    // A suspend gives the palette back and the resume pins it again.
    rig.setup.Suspend();
    if (c.kind.palette) {
      EXPECT_TRUE(PaletteIs(rig.terminal, false));
    }
    EXPECT_EQ(rig.terminal.shape, c.style_back ? 4 : 0);
    rig.setup.Resume();
    if (c.kind.sets && c.kind.palette) {
      EXPECT_TRUE(PaletteIs(rig.terminal, true));
    }

    // A crash's bytes give back as much.
    PlayedTerminal crashed = rig.terminal;
    crashed.Play(rig.setup.CrashRestore());
    if (c.kind.palette) {
      EXPECT_TRUE(PaletteIs(crashed, false));
    }
    EXPECT_EQ(crashed.shape, c.style_back ? 4 : 0);

    rig.drawer.reset();
    rig.setup.GiveBack();
    if (c.kind.palette) {
      EXPECT_TRUE(PaletteIs(rig.terminal, false)) << "the user's palette, not the defaults";
    }
    EXPECT_EQ(rig.terminal.shape, c.style_back ? 4 : 0);
  }
}

// A terminal that reports the cursor but not its status (st) is paced by cursor reports once
// the start-up wait has shown it.
TEST(TerminalDrawer, PacesByCursorReportsWhereStatusGoesUnanswered) {
  Rig rig(kSt);
  rig.page = ColouredPage();
  rig.Start();
  for (int column = 0; column < 40; ++column) rig.page.cells[static_cast<std::size_t>(column)].ch = 'z';
  const std::size_t from = rig.terminal.Played().size();
  rig.drawer->Draw(rig.page, rig.cursor);
  EXPECT_TRUE(rig.drawer->Behind());  // until the report comes
  rig.Answer();
  const std::string frame = rig.terminal.Played().substr(from);
  EXPECT_NE(frame.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[5n"), std::string::npos);
  EXPECT_FALSE(rig.drawer->Behind());
}

// Frames that change more than one row go inside synchronized output where the terminal has
// it, however few their bytes (a reveal's step), and it is always ended; a change on one row
// and other terminals go without.
TEST(TerminalDrawer, FramesOfMoreThanARowAreShownWhole) {
  for (const Kind& kind : {kAlacritty, kXterm}) {
    SCOPED_TRACE(kind.name);
    Rig rig(kind);
    rig.page = ColouredPage();
    rig.Start();
    const auto frame_after = [&rig](std::initializer_list<int> changed_rows) {
      for (const int row : changed_rows) rig.page.cells[static_cast<std::size_t>((row - 1) * kColumns)].ch ^= 0x20;
      const std::size_t from = rig.terminal.Played().size();
      rig.drawer->Draw(rig.page, rig.cursor);
      rig.Answer();
      return rig.terminal.Played().substr(from);
    };
    const std::string repaint = rig.Repaint();
    const std::string one_row = frame_after({3});
    const std::string two_rows = frame_after({3, 20});
    ASSERT_LT(two_rows.size(), 100u);
    EXPECT_EQ(one_row.find("\x1b[?2026h"), std::string::npos);
    EXPECT_EQ(repaint.starts_with("\x1b[?2026h"), kind.synchronized);
    EXPECT_EQ(two_rows.starts_with("\x1b[?2026h"), kind.synchronized);
    EXPECT_FALSE(rig.terminal.synchronizing);
    EXPECT_NE(rig.setup.CrashRestore().find("\x1b[?2026l"), std::string::npos);
    EXPECT_EQ(rig.terminal.synchronized_frames, kind.synchronized ? 2 : 0);
  }
}

// A look at the keyboard asks the terminal now, even when nothing new was drawn, and the
// screen counts as behind until it answers: keys typed while it showed the page come first.
TEST(TerminalDrawer, AskingNowWaitsForAnAnswerToAFreshQuery) {
  for (const Kind& kind : {kXterm, kMute}) {
    SCOPED_TRACE(kind.name);
    Rig rig(kind);
    rig.page = ColouredPage();
    rig.Start();
    ASSERT_FALSE(rig.drawer->Behind());
    const std::size_t from = rig.terminal.Played().size();
    rig.drawer->AskNow();
    const std::string asked = rig.terminal.Played().substr(from);
    EXPECT_EQ(asked, kind.status ? "\x1b[5n" : "");  // no waiting on a terminal that never answers
    EXPECT_EQ(rig.drawer->Behind(), kind.status);
    rig.Answer();
    EXPECT_FALSE(rig.drawer->Behind());
  }
}

// Every terminal that speaks ECMA-48 control sequences is asked and paced, whatever its pen
// takes (ansi's and pcansi's sgr0 is ESC [ 0 ; 10 m); one that does not (vt52) is sent no
// question it would draw as text.
TEST(TerminalDrawer, PacesEveryTerminalThatCanAnswer) {
  struct Case {
    const char* term;
    bool asks;
  };
  for (const Case& c : {Case{"ansi", true}, Case{"pcansi", true}, Case{"xterm", true}, Case{"vt52", false}}) {
    SCOPED_TRACE(c.term);
    Rig rig(kXterm, c.term, ColourDepth::Eight);
    rig.page = ColouredPage();
    rig.Start();
    EXPECT_EQ(rig.terminal.Played().find(LinkPacer::kQuery) != std::string::npos, c.asks);
    rig.page.cells[0].ch = 'z';
    rig.drawer->Forget();
    rig.drawer->Draw(rig.page, rig.cursor);
    EXPECT_EQ(rig.drawer->Behind(), c.asks) << "until the terminal answers for the frame";
    rig.Answer();
    EXPECT_FALSE(rig.drawer->Behind());
  }
}

}  // namespace
}  // namespace dravapp
