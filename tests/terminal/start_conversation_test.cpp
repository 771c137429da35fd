// The start-up conversation with played terminals: what each one's answers settle (the
// palette pinned or not, the colours drawn in, the user's palette and cursor style to give
// back, synchronized output, the width verdict, pacing by cursor reports) and whether the
// answers end it or the clock does.
#include "platform/terminal/start_conversation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/palette.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/link_pacer.h"
#include "support/played_terminal.h"

namespace dravapp {
namespace {

using Clock = StartConversation::Clock;
using testing::Kind;
using testing::PlayedTerminal;

// The conversation over a link to a played terminal; the pacer's status query goes after each
// set of questions, as the drawer's link sends it.
struct Talk {
  explicit Talk(Kind kind, ColourDepth depth = ColourDepth::Sixteen) : terminal(kind), conversation(true, depth) {}

  void Send() {
    for (const Said& said : conversation.TakeSaid()) {
      terminal.Play(said.bytes);
      if (said.how == Said::How::Asked) terminal.Play(LinkPacer::kQuery);
      if (said.how == Said::How::Pinned) pins += 1;
    }
  }
  // The answers a byte a read, then the pause that ends a lone Escape's wait.
  void Answer() {
    for (std::string answers = terminal.TakeAnswers(); !answers.empty(); answers = terminal.TakeAnswers()) {
      std::vector<TerminalEvent> events;
      for (const char byte : answers) parser.Feed(std::string_view(&byte, 1), events);
      parser.Timeout(events);
      for (const TerminalEvent& event : events) {
        ASSERT_TRUE(std::holds_alternative<TerminalAnswer>(event));
        conversation.Answered(std::get<TerminalAnswer>(event));
        Send();
      }
    }
  }

  PlayedTerminal terminal;
  StartConversation conversation;
  TerminalInput parser;
  int pins = 0;
};

bool PaletteIs(const PlayedTerminal& terminal, bool pc) {
  for (int i = 0; i < 16; ++i) {
    const testing::Rgb want =
        pc ? VgaRgbWord(static_cast<std::uint8_t>(PcColourOfAnsi(i & 7) | (i & 8))) : terminal.UserEntry(i);
    if (terminal.Entry(i) != want) return false;
  }
  return true;
}

TEST(StartConversation, WhatEachTerminalsAnswersSettle) {
  struct Case {
    Kind kind;
    bool pinned;
    ColourDepth drawn;         // once it ended
    bool synchronized;
    std::optional<int> shape;  // the user's cursor style as told
    bool by_answers;           // the answers end it, not the clock
    WidthVerdict width;
    bool paced_by_cursor;
  };
  const Case cases[] = {
      {testing::kXterm, true, ColourDepth::Sixteen, false, 4, true, WidthVerdict::Narrow, false},
      {testing::kSt, true, ColourDepth::Sixteen, false, std::nullopt, true, WidthVerdict::Narrow, true},
      {testing::kAlacritty, true, ColourDepth::Sixteen, true, std::nullopt, true, WidthVerdict::Narrow, false},
      {testing::kMlterm, true, ColourDepth::Sixteen, false, std::nullopt, true, WidthVerdict::Narrow, false},
      {testing::kUrxvt, true, ColourDepth::Sixteen, false, std::nullopt, true, WidthVerdict::Narrow, false},
      {testing::kKitty, true, ColourDepth::Sixteen, true, 4, true, WidthVerdict::Narrow, false},
      {testing::kMute, false, ColourDepth::Sixteen, false, std::nullopt, false, WidthVerdict::Unknown, false},
      {testing::kSetsIgnored, false, ColourDepth::Palette256, false, 4, true, WidthVerdict::Narrow, false},
      {Kind{.name = "xterm -cjk_width", .block_cells = 2}, true, ColourDepth::Sixteen, false, 4, true,
       WidthVerdict::Wide, false},
      {Kind{.name = "Eterm, no UTF-8", .block_cells = 3}, true, ColourDepth::Sixteen, false, 4, true,
       WidthVerdict::NoUtf8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    Talk talk(c.kind);
    const Clock::time_point start{};
    talk.conversation.Start(start);
    talk.Send();
    EXPECT_TRUE(talk.conversation.Going());
    EXPECT_EQ(talk.conversation.DrawnDepth(), ColourDepth::Sixteen) << "the first frame's";
    talk.Answer();
    EXPECT_EQ(talk.conversation.Ended(), c.by_answers);
    talk.conversation.Tick(start + LinkPacer::kFirstAnswerWait);
    if (!c.by_answers) {
      EXPECT_TRUE(talk.conversation.Ended()) << "a terminal that never answers is not waited for";
    }
    talk.conversation.Tick(start + LinkPacer::kAnswerWait);
    ASSERT_TRUE(talk.conversation.Ended());
    EXPECT_FALSE(talk.conversation.EndsAt());

    EXPECT_EQ(talk.conversation.Pinned(), c.pinned);
    EXPECT_EQ(talk.pins, c.kind.palette ? 1 : 0) << "pinned once the user's colours were told";
    EXPECT_EQ(talk.conversation.DrawnDepth(), c.drawn);
    EXPECT_EQ(talk.conversation.Depth(), c.kind.palette ? ColourDepth::Palette256 : ColourDepth::Sixteen)
        << "the last screen's: 256 where entry 255 answered";
    EXPECT_EQ(talk.conversation.Synchronized(), c.synchronized);
    EXPECT_EQ(talk.conversation.CursorShape(), c.shape);
    EXPECT_EQ(talk.conversation.Width(), c.width);
    EXPECT_EQ(talk.conversation.PacedByCursor(), c.paced_by_cursor);
    if (c.pinned) {
      EXPECT_TRUE(PaletteIs(talk.terminal, true));
    }
    if (c.kind.palette) {  // the user's colours back, even where a late answer came after the pin
      talk.terminal.Play(talk.conversation.PaletteBack());
      EXPECT_TRUE(PaletteIs(talk.terminal, false));
    }
  }
}

// Answers that come after the end change nothing it settled.
TEST(StartConversation, AnswersAfterTheEndChangeNothing) {
  Talk talk(testing::kMute);
  talk.conversation.Start(Clock::time_point{});
  talk.Send();
  talk.conversation.Tick(Clock::time_point{} + LinkPacer::kFirstAnswerWait);
  ASSERT_TRUE(talk.conversation.Ended());
  EXPECT_FALSE(talk.conversation.Answered(ModeReport{2026, 2}));
  EXPECT_FALSE(talk.conversation.Answered(PaletteReport{255, "rgb:8080/8080/8080"}));
  EXPECT_FALSE(talk.conversation.Synchronized());
  EXPECT_EQ(talk.conversation.DrawnDepth(), ColourDepth::Sixteen);
  EXPECT_TRUE(talk.conversation.TakeSaid().empty());
}

// A terminal that cannot answer (no ECMA-48 control sequences) is asked nothing.
TEST(StartConversation, ATerminalThatCannotAnswerIsAskedNothing) {
  StartConversation conversation(false, ColourDepth::Eight);
  conversation.Start(Clock::time_point{});
  EXPECT_TRUE(conversation.TakeSaid().empty());
  EXPECT_FALSE(conversation.Going());
  EXPECT_EQ(conversation.DrawnDepth(), ColourDepth::Eight);
}

}  // namespace
}  // namespace dravapp
