// The start-up palette question: the terminal's answers, read in pieces as they come, decide
// whether the 16 colours are pinned and how many colours are drawn.
#include "platform/terminal/palette_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/terminal/input_parser.h"

namespace dravapp {
namespace {

using Clock = PaletteProbe::Clock;
using std::chrono::milliseconds;

// Replies in the form xterm gives to a palette query, closed by ESC and a backslash. Only the
// index reaches the probe below; the colour itself is not checked.
constexpr const char* kAnswer15 = "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\";
constexpr const char* kAnswer255 = "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\";
constexpr const char* kStatus = "\x1b[0n";

TEST(PaletteProbe, TheAnswersDecideThePaletteAndTheColours) {
  struct Read {
    milliseconds at;
    std::string bytes;
  };
  struct Case {
    const char* what;
    // Handed to End as the depth to fall back on: Eight stays Eight with no answer in time, but
    // becomes Palette256 once entry 255 has answered.
    ColourDepth entry_depth;
    std::vector<Read> reads;
    bool ends_early;  // the status answer ended the wait before its time
    bool pins_sixteen;
    ColourDepth depth;
    bool late_status;  // a status answer comes after the wait, and is the probe's own
  };
  // The status answer comes last, so both palette answers have been counted by the time it ends
  // the wait.
  const std::string both = std::string(kAnswer15) + kAnswer255 + kStatus;
  const Case cases[] = {
      {"xterm-256color answering both", ColourDepth::Palette256, {{milliseconds(5), both}}, true, true,
       ColourDepth::Palette256, false},
      {"an 8-colour entry on a terminal with 256", ColourDepth::Eight, {{milliseconds(5), both}}, true, true,
       ColourDepth::Palette256, false},
      {"entry 15 only: 16 colours pinned", ColourDepth::Sixteen,
       {{milliseconds(5), std::string(kAnswer15) + kStatus}}, true, true, ColourDepth::Sixteen, false},
      {"no palette answer (tmux)", ColourDepth::Palette256, {{milliseconds(5), kStatus}}, true, false,
       ColourDepth::Palette256, false},
      {"no answer at all", ColourDepth::Eight, {}, false, false, ColourDepth::Eight, false},
      {"answers split across reads", ColourDepth::Eight,
       {{milliseconds(5), both.substr(0, 9)}, {milliseconds(20), both.substr(9, 25)}, {milliseconds(40), both.substr(34)}},
       true, true, ColourDepth::Palette256, false},
      {"a late answer counts no more", ColourDepth::Eight,
       {{PaletteProbe::kWait + milliseconds(50), both}}, false, false, ColourDepth::Eight, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteProbe probe;
    // One parser serves all reads of a case, because an answer cut by one read is finished by the
    // next. The split case cuts after 9 bytes, inside the first "rgb", and after 34, right behind
    // the index 255.
    TerminalInput parser;
    const Clock::time_point t0{};
    const std::string asked = probe.Start(t0);
    EXPECT_NE(asked.find("\x1b]4;15;?"), std::string::npos);
    EXPECT_NE(asked.find("\x1b]4;255;?"), std::string::npos);
    // The status query must close the request: a terminal that ignores the palette questions but
    // answers this one still ends the wait early.
    EXPECT_TRUE(asked.ends_with("\x1b[5n"));

    bool ended = false;
    bool late_status = false;
    Clock::time_point now = t0;
    PaletteProbe::Outcome outcome{};
    for (const Read& read : c.reads) {
      now = t0 + read.at;
      // The time is checked before the bytes are fed. A read at kWait + 50 ms finds the wait over,
      // so the outcome is taken first and its answers cannot alter it.
      if (!ended && !probe.Probing(now)) {
        outcome = probe.End(c.entry_depth);
        ended = true;
      }
      std::vector<TerminalEvent> events;
      parser.Feed(read.bytes, events);
      for (const TerminalEvent& event : events) {
        if (const auto* palette = std::get_if<PaletteReport>(&event)) probe.PaletteAnswered(palette->index);
        if (std::holds_alternative<StatusReport>(event)) {
          // Called once per status answer and the result kept, since asking again would count as
          // another answer.
          const bool probes = probe.StatusAnswered();
          EXPECT_TRUE(probes);
          if (ended) late_status = probes;
        }
      }
    }
    // With no reads, now stays at t0 and the probe is still waiting, so this is false too.
    EXPECT_EQ(!probe.Probing(now) && now < t0 + PaletteProbe::kWait, c.ends_early);
    if (!ended) outcome = probe.End(c.entry_depth);
    EXPECT_EQ(outcome.pins_sixteen, c.pins_sixteen);
    EXPECT_EQ(outcome.depth, c.depth);
    EXPECT_EQ(late_status, c.late_status);
    // A status answer after the probe's own is a frame's; with none yet, the next is the probe's.
    EXPECT_EQ(probe.StatusAnswered(), c.reads.empty());
  }
}

}  // namespace
}  // namespace dravapp
