// The terminal drawer over a fake link to a terminal of the test's own, which plays what the
// drawer writes and answers as xterm, st, Alacritty 0.11 and mlterm do: the start-up questions
// go out at once with the first frame, the 16 colours are pinned one sequence each and believed
// only where the check says they took, the user's palette and cursor style come back on every
// way out (the end, a suspend, a crash), and big frames go inside synchronized output where the
// terminal has it.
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

namespace dravapp {
namespace {

using Clock = std::chrono::steady_clock;
using Rgb = std::uint32_t;

// How a terminal meets the program's questions.
struct Kind {
  const char* name;
  bool status = true;   // answers ESC [ 5 n
  bool palette = true;  // answers OSC 4 queries
  bool sets = true;     // takes OSC 4 colours
  enum Several { Each, FirstOnly, Dropped } several = Each;  // an OSC 4 of several colours
  bool resets = true;   // takes OSC 104
  bool style = true;    // answers DECRQSS for the cursor style
  bool synchronized = false;  // has mode 2026
  bool cursor = true;         // reports the cursor
  bool late = false;          // tells a colour as it is when it gets round to answering (Alacritty)
};

const Kind kXterm{"xterm"};
const Kind kSt{"st", false, true, true, Kind::FirstOnly, true, false};
const Kind kAlacritty{"Alacritty 0.11", true, true, true, Kind::Dropped, true, false, true, true, true};
const Kind kMlterm{"mlterm", true, true, true, Kind::Each, false, false};
const Kind kSetsIgnored{"answers the palette, takes no colour", true, true, false};
const Kind kMute{"answers nothing", false, false, true, Kind::Each, true, false, false, false};

// A terminal's state as the drawer's bytes leave it, and its answers.
class FakeTerminal {
 public:
  explicit FakeTerminal(Kind kind) : kind_(kind) {
    for (int i = 0; i < 16; ++i) {
      defaults_[static_cast<std::size_t>(i)] = 0x101010u * static_cast<Rgb>(i);        // its built-in colours
      palette_[static_cast<std::size_t>(i)] = 0x012345u + 0x030507u * static_cast<Rgb>(i);  // a theme the user set
    }
  }

  void Play(std::string_view bytes) {
    played_ += bytes;
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
        ++i;
        continue;
      }
      const char kind = bytes[i + 1];
      if (kind == ']' || kind == 'P') {
        std::size_t end = bytes.find('\x1b', i + 2);
        const std::size_t bel = bytes.find('\a', i + 2);
        if (bel < end) end = bel;
        const std::string_view body = bytes.substr(i + 2, end - i - 2);
        if (kind == ']') Osc(body);
        else Dcs(body);
        i = end + (bytes[end] == '\a' ? 1 : 2);
      } else if (kind == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else {
        i += 2;
      }
    }
  }

  // A late terminal's colour answers say the colour as it is now, after all it was sent so far.
  std::string TakeAnswers() {
    std::string answers = std::exchange(answers_, {});
    for (std::size_t at; (at = answers.find(kLate)) != std::string::npos;) {
      const std::size_t index_at = answers.rfind(';', at - 1) + 1;
      const int index = std::stoi(answers.substr(index_at, at - index_at));
      answers.replace(at, kLate.size(), ";" + ColourText(palette_[static_cast<std::size_t>(index)]));
    }
    return answers;
  }
  Rgb Entry(int i) const { return palette_[static_cast<std::size_t>(i)]; }
  Rgb UserEntry(int i) const { return 0x012345u + 0x030507u * static_cast<Rgb>(i); }
  int shape = 4;  // the user's: a steady underline
  bool synchronizing = false;
  int synchronized_frames = 0;
  const std::string& Played() const { return played_; }

 private:
  static std::string ColourText(Rgb rgb) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", ((rgb >> 16) & 0xFF) * 257, ((rgb >> 8) & 0xFF) * 257,
                  (rgb & 0xFF) * 257);
    return text;
  }
  static Rgb Parse(std::string_view text) {
    Rgb rgb = 0;
    text.remove_prefix(4);  // rgb:
    for (int k = 0; k < 3; ++k) {
      const std::size_t slash = text.find('/');
      const std::string channel(text.substr(0, slash));
      const unsigned long value = std::stoul(channel, nullptr, 16);
      rgb = rgb << 8 | static_cast<Rgb>(channel.size() == 4 ? value / 257 : value);
      text.remove_prefix(slash == std::string_view::npos ? text.size() : slash + 1);
    }
    return rgb;
  }

  void Osc(std::string_view body) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t semicolon = body.find(';', start);
      fields.emplace_back(body.substr(start, semicolon - start));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    if (fields[0] == "104") {
      if (!kind_.resets) return;
      if (fields.size() == 1)
        for (int i = 0; i < 16; ++i) palette_[static_cast<std::size_t>(i)] = defaults_[static_cast<std::size_t>(i)];
      for (std::size_t k = 1; k < fields.size(); ++k) palette_[static_cast<std::size_t>(std::stoi(fields[k]))] = defaults_[static_cast<std::size_t>(std::stoi(fields[k]))];
      return;
    }
    if (fields[0] != "4") return;
    const std::size_t pairs = (fields.size() - 1) / 2;
    if (pairs > 1 && kind_.several == Kind::Dropped) return;
    for (std::size_t k = 0; k < pairs && !(k > 0 && kind_.several == Kind::FirstOnly); ++k) {
      const int index = std::stoi(fields[1 + 2 * k]);
      const std::string& value = fields[2 + 2 * k];
      if (value == "?") {
        if (kind_.palette && kind_.late && index < 16)
          answers_ += "\x1b]4;" + std::to_string(index) + std::string(kLate) + "\x1b\\";
        else if (kind_.palette)
          answers_ += "\x1b]4;" + std::to_string(index) + ";" + ColourText(index < 16 ? palette_[static_cast<std::size_t>(index)] : 0x808080) + "\x1b\\";
      } else if (kind_.sets && index < 16) {
        palette_[static_cast<std::size_t>(index)] = Parse(value);
      }
    }
  }
  void Dcs(std::string_view body) {
    if (body == "$q q" && kind_.style) answers_ += "\x1bP1$r" + std::to_string(shape) + " q\x1b\\";
  }
  void Csi(std::string_view parameters, char final) {
    if (final == 'n' && parameters == "5" && kind_.status) answers_ += "\x1b[0n";
    if (final == 'n' && parameters == "6" && kind_.cursor) answers_ += "\x1b[2;2R";  // one cell wide
    if (final == 'p' && parameters == "?2026$" && kind_.status) answers_ += kind_.synchronized ? "\x1b[?2026;2$y" : "\x1b[?2026;0$y";
    if (parameters == "?2026" && (final == 'h' || final == 'l') && kind_.synchronized) {
      synchronizing = final == 'h';
      synchronized_frames += final == 'h';
    }
    if (final == 'q' && parameters.ends_with(" ")) shape = std::stoi(std::string(parameters));
  }

  static constexpr std::string_view kLate = ";(late)";

  Kind kind_;
  std::array<Rgb, 16> defaults_{};
  std::array<Rgb, 16> palette_{};
  std::string answers_;
  std::string played_;
};

// The drawer, the set-up it records its modes in, and the terminal, on a clock of the test's.
struct Rig {
  explicit Rig(Kind kind) : terminal(kind), setup(termios{}) {
    const std::optional<TerminalCaps> caps = TerminalCaps::Of("xterm-256color");
    EXPECT_TRUE(caps);
    drawer = MakeTerminalDrawer(setup, caps.value_or(TerminalCaps{}), ColourDepth::Palette256, TerminalSize{80, 25},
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

  FakeTerminal terminal;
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

bool PaletteIs(const FakeTerminal& terminal, bool pc) {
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
    FakeTerminal crashed = rig.terminal;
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

// Frames of a kilobyte or more go inside synchronized output where the terminal has it, and
// it is always ended; small ones and other terminals go without.
TEST(TerminalDrawer, BigFramesAreShownWhole) {
  for (const Kind& kind : {kAlacritty, kXterm}) {
    SCOPED_TRACE(kind.name);
    Rig rig(kind);
    rig.page = ColouredPage();
    rig.Start();
    const std::string repaint = rig.Repaint();
    ASSERT_GE(repaint.size(), 1024u);
    rig.page.cells[0].ch = 'z';
    const std::size_t from = rig.terminal.Played().size();
    rig.drawer->Draw(rig.page, rig.cursor);
    rig.Answer();
    const std::string small = rig.terminal.Played().substr(from);
    EXPECT_EQ(small.find("\x1b[?2026h"), std::string::npos);
    EXPECT_EQ(repaint.starts_with("\x1b[?2026h"), kind.synchronized);
    EXPECT_FALSE(rig.terminal.synchronizing);
    EXPECT_NE(rig.setup.CrashRestore().find("\x1b[?2026l"), std::string::npos);
    if (kind.synchronized) {
      EXPECT_GE(rig.terminal.synchronized_frames, 1);
    }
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

}  // namespace
}  // namespace dravapp
