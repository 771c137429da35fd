// Pacing frames to the link by the terminal's answers, on a clock of the test's own.
#include "platform/terminal/link_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace dravapp {
namespace {

using Clock = LinkPacer::Clock;
using std::chrono::milliseconds;

const std::string kFrame(200, 'x');

bool Asks(const std::string& sent) { return sent.ends_with(LinkPacer::kQuery); }

TEST(LinkPacer, SmallFramesAskOnlyOnceEnoughHasGone) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  std::size_t asked = 0;
  for (int letter = 0; letter < 40; ++letter) {
    ASSERT_TRUE(pacer.MaySend(t0)) << letter;
    if (Asks(pacer.Wrap("a", t0))) {
      ++asked;
      pacer.Answered(t0);
    }
  }
  EXPECT_EQ(asked, 40 / LinkPacer::kQueryAfter_bytes);
  // Before a long wait, what went unasked is asked for.
  EXPECT_EQ(pacer.QueryUnasked(t0), std::string(LinkPacer::kQuery));
  EXPECT_EQ(pacer.QueryUnasked(t0), "");
}

TEST(LinkPacer, ATerminalThatNeverAnswersIsNotWaitedFor) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  EXPECT_TRUE(Asks(pacer.Wrap(kFrame, t0)));
  EXPECT_EQ(pacer.GiveUpAt(), t0 + LinkPacer::kFirstAnswerWait);
  // Before its first answer nothing is held back, but the screen may be behind.
  EXPECT_TRUE(pacer.MaySend(t0 + milliseconds(10)));
  EXPECT_TRUE(pacer.Behind(t0 + LinkPacer::kFirstAnswerWait - milliseconds(1)));
  EXPECT_FALSE(pacer.Behind(t0 + LinkPacer::kFirstAnswerWait));
  // From then on frames go as they come, with no queries, and a late answer changes nothing.
  pacer.Answered(t0 + milliseconds(1100));
  EXPECT_EQ(pacer.Wrap(kFrame, t0 + milliseconds(1200)), kFrame);
  EXPECT_FALSE(pacer.Behind(t0 + milliseconds(1200)));
  EXPECT_FALSE(pacer.AnswerOwed());
  EXPECT_EQ(LinkPacer(false).Wrap(kFrame, t0), kFrame);
}

// A terminal that answers another question and not the status query (st: the cursor report)
// is asked that one once the start-up questions tell so. Its first answer covers everything
// sent before it, so the link's rate is known at once: a reveal's small frames 300 ms away are
// never held, where an unknown rate would hold each while one is in flight.
TEST(LinkPacer, AQuestionAskedInsteadMeasuresTheLinkFromItsFirstAnswer) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  const std::string cursor_query = "\x1b[6n";
  EXPECT_TRUE(Asks(pacer.Wrap(std::string(3000, 'x'), t0)));  // the first picture; never answered
  for (int ms = 50; ms < 600; ms += 50) EXPECT_TRUE(pacer.MaySend(t0 + milliseconds(ms)));
  pacer.AskWith(cursor_query);
  std::deque<Clock::time_point> answers_due;  // each query answered 300 ms after it went
  for (int ms = 600; ms <= 1800; ms += 50) {
    const Clock::time_point now = t0 + milliseconds(ms);
    while (!answers_due.empty() && answers_due.front() <= now) {
      pacer.Answered(answers_due.front());
      answers_due.pop_front();
    }
    EXPECT_TRUE(pacer.MaySend(now)) << ms;
    if (ms > 900) {
      EXPECT_GT(pacer.MeasuredRate(), 0) << ms;
    }
    const std::string sent = pacer.Wrap(std::string(120, 'x'), now);
    ASSERT_TRUE(sent.ends_with(cursor_query)) << ms;
    answers_due.push_back(now + milliseconds(300));
  }
}

// Once queries stop, frames are paced by the fastest rate the answers measured.
TEST(LinkPacer, WithoutQueriesFramesArePacedByTheMeasuredRate) {
  struct Case {
    const char* what;
    std::size_t frame_bytes;
    milliseconds answered_after;  // 0: the query is never answered
    double rate;                  // bytes a second measured
    milliseconds free_after;      // of the second frame at the measured rate itself
  };
  const Case cases[] = {
      {"960 B/s", 960, milliseconds(1000), 960, milliseconds(1000)},
      {"7 kB/s", 700, milliseconds(100), 7000, milliseconds(100)},
      {"fast", 1000, milliseconds(1), 1e6, milliseconds(1)},
      {"never answered", 200, milliseconds(0), 0, milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkPacer pacer(true);
    const Clock::time_point t0{};
    const std::string frame(c.frame_bytes, 'x');
    EXPECT_TRUE(Asks(pacer.Wrap(frame, t0)));
    if (c.answered_after.count() > 0) pacer.Answered(t0 + c.answered_after);
    EXPECT_NEAR(pacer.MeasuredRate(), c.rate, c.rate * 1e-6);

    const Clock::time_point t1 = t0 + milliseconds(5000);
    pacer.StopAsking();
    EXPECT_EQ(pacer.QueryUnasked(t1), "");
    EXPECT_TRUE(pacer.MaySend(t1));
    // No query is sent, whatever the size.
    EXPECT_EQ(pacer.Wrap(frame, t1), frame);
    EXPECT_EQ(pacer.Wrap("a", t1), "a");
    if (c.rate == 0) {
      EXPECT_TRUE(pacer.MaySend(t1));
      EXPECT_FALSE(pacer.GiveUpAt());
      continue;
    }
    // The frame and the letter take their time on the link; what comes meanwhile waits.
    const auto free_at = t1 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                  (std::chrono::duration<double>(c.free_after).count() + 1 / c.rate) /
                                  LinkPacer::kPacedShare));
    ASSERT_TRUE(pacer.GiveUpAt());
    EXPECT_NEAR(std::chrono::duration<double>(*pacer.GiveUpAt() - free_at).count(), 0, 1e-6);
    EXPECT_FALSE(pacer.MaySend(free_at - milliseconds(1)));
    EXPECT_TRUE(pacer.Behind(free_at - milliseconds(1)));
    EXPECT_TRUE(pacer.MaySend(free_at + milliseconds(1)));
    EXPECT_FALSE(pacer.Behind(free_at + milliseconds(1)));
    EXPECT_FALSE(pacer.GiveUpAt());  // nothing to wake up for
  }
}

// An answer given up for is forgotten with its bytes: the terminal stopped answering, so no
// more is asked, frames are paced by the rate it showed, and a late answer pairs with nothing.
TEST(LinkPacer, AnAnswerGivenUpForEndsTheAsking) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  pacer.Wrap(std::string(1000, 'x'), t0);
  pacer.Answered(t0 + milliseconds(100));
  EXPECT_NEAR(pacer.MeasuredRate(), 10000, 1e-6);
  EXPECT_TRUE(Asks(pacer.Wrap(std::string(1000, 'x'), t0 + milliseconds(200))));  // its answer is lost
  ASSERT_TRUE(pacer.GiveUpAt());
  const Clock::time_point give_up = *pacer.GiveUpAt();
  EXPECT_EQ(give_up, t0 + milliseconds(200) + LinkPacer::kLeastAnswerWait);
  EXPECT_TRUE(pacer.Behind(give_up - milliseconds(1)));
  EXPECT_TRUE(pacer.AnswerOwed());
  EXPECT_FALSE(pacer.Behind(give_up));
  EXPECT_FALSE(pacer.AnswerOwed());
  EXPECT_EQ(pacer.Wrap(std::string(1000, 'x'), give_up), std::string(1000, 'x'));
  pacer.Answered(give_up + milliseconds(10));
  EXPECT_NEAR(pacer.MeasuredRate(), 10000, 1e-6);
  EXPECT_TRUE(pacer.Behind(give_up + milliseconds(50)));  // 1000 bytes take 111 ms at nine tenths
  EXPECT_FALSE(pacer.Behind(give_up + milliseconds(112)));
}

// The rate is the fastest of the last kRateSamples measured: over a link whose rate alternates
// from one answer to the next (each answer late enough to show the link busy) it stays the
// faster one, and once the link is slow for good it is believed slow at the kRateSamples-th
// slow answer after the last fast one, not sooner and not later.
TEST(LinkPacer, TheRateIsTheFastestOfTheLastFew) {
  LinkPacer pacer(true);
  Clock::time_point now{};
  pacer.Wrap(std::string(20, 'x'), now);  // the link's distance: a millisecond
  now += milliseconds(1);
  pacer.Answered(now);
  // A 4 kB frame, answered `ms` later: 50 kB/s at 80 ms, 10 kB/s at 400 ms.
  const auto frame_answered_after = [&](int ms) {
    pacer.Wrap(std::string(4000, 'x'), now);
    now += milliseconds(ms);
    pacer.Answered(now);
    return pacer.MeasuredRate();
  };
  for (int answer = 0; answer < 12; ++answer) {
    const double rate = frame_answered_after(answer % 2 == 0 ? 80 : 400);
    EXPECT_GT(rate, 45000) << "answer " << answer;
  }
  std::size_t slow_since_fast = 1;  // the alternation ended with a slow answer
  for (bool believed = false; !believed && slow_since_fast < 20;) {
    ++slow_since_fast;
    believed = frame_answered_after(400) < 12000;
  }
  EXPECT_EQ(slow_since_fast, LinkPacer::kRateSamples) << "slow answers until it was believed";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A link of the test's own: bytes written go through it at its rate (0: at once), one write
// after another, and reach the terminal its delay later. The terminal answers each query when
// it gets it (until it stops answering), and the answer takes the delay back.
class FakeLink {
 public:
  struct Terminal {
    bool answers = true;
    milliseconds stops_answering_at = std::chrono::hours(1000);
  };
  FakeLink(milliseconds delay, double rate, Terminal terminal) : delay_(delay), rate_(rate), terminal_(terminal) {}

  void ChangeRate(double rate) { rate_ = rate; }
  // `bytes` written at `now`: when the terminal has them all.
  Clock::time_point Write(const std::string& bytes, Clock::time_point now) {
    if (carried_ > now) longest_backlog = std::max(longest_backlog, carried_ - now);
    carried_ = std::max(carried_, now);
    first_byte_there = carried_ + delay_;
    if (rate_ > 0)
      carried_ += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(bytes.size()) / rate_));
    const Clock::time_point there = carried_ + delay_;
    if (Asks(bytes) && terminal_.answers && there < Clock::time_point{} + terminal_.stops_answering_at)
      answers_due_.push_back(there + delay_);
    return there;
  }
  // An answer has come back by `now`.
  bool TakeAnswer(Clock::time_point now) {
    if (answers_due_.empty() || answers_due_.front() > now) return false;
    answers_due_.pop_front();
    return true;
  }

  Clock::duration longest_backlog{};  // the longest a write waited behind the bytes before it
  Clock::time_point first_byte_there{};  // of the last write

 private:
  milliseconds delay_;
  double rate_;
  Terminal terminal_;
  Clock::time_point carried_{};
  std::deque<Clock::time_point> answers_due_;
};

// Two title reveals (a 4 kB picture, then 24 steps of 300 bytes 50 ms apart; with
// `repaint_step`, all 25 steps small but that one, a 5 kB repaint), each followed
// by a hold of 2 s, then a last page, driven as the terminal host drives the pacer: a page is
// held while the link is behind and the latest one goes when it is not; a hold first waits
// until the terminal has answered for the page, and the PC's clock stands still only for the
// time the link took beyond its round trip (once paced by the rate alone, for the whole wait).
// A start-up question goes first, with its query.
// With `stops_asking`, no query follows the first hold (the closing screen leaves the
// terminal's input for the shell): the second reveal and its hold are paced by the rate.
struct RevealRun {
  int steps_shown[2] = {0, 0};
  double hold_seen_ms[2] = {0, 0};
  double latest_send_ms = 0;  // the longest a page waited past its time to be sent
  double longest_backlog_ms = 0;
  double rate = 0;
  double round_trip_ms = 0;
};

RevealRun RunReveals(milliseconds delay, double rate, FakeLink::Terminal terminal,
                     std::optional<std::pair<milliseconds, double>> rate_change = std::nullopt,
                     bool stops_asking = false, int repaint_step = -1) {
  struct Page {
    int pc_ms;
    std::size_t bytes;
    int reveal;
    bool hold_before;
  };
  std::vector<Page> pages;
  for (int reveal = 0; reveal < 2; ++reveal)
    for (int step = 0; step < 25; ++step)
      pages.push_back({reveal * 3200 + step * 50, step == repaint_step ? 5000u : step == 0 && repaint_step < 0 ? 4000u : 300u,
                       reveal, reveal == 1 && step == 0});
  pages.push_back({6400, 300, 2, true});

  FakeLink link(delay, rate, terminal);
  LinkPacer pacer(true);
  RevealRun run;
  Clock::time_point now{};
  Clock::duration stood{};
  std::optional<std::size_t> held;
  std::vector<std::optional<Clock::time_point>> shown(pages.size());  // the whole page
  std::vector<std::optional<Clock::time_point>> begun(pages.size());  // its first byte
  auto send_held = [&] {
    if (!held || !pacer.MaySend(now)) return;
    const Page& page = pages[*held];
    shown[*held] = link.Write(pacer.Wrap(std::string(page.bytes, 'x'), now), now);
    begun[*held] = link.first_byte_there;
    run.latest_send_ms = std::max(run.latest_send_ms, Ms(now - (Clock::time_point{} + milliseconds(page.pc_ms) + stood)));
    if (page.reveal < 2) ++run.steps_shown[page.reveal];
    held.reset();
  };
  auto tick = [&] {
    now += milliseconds(1);
    if (rate_change && now >= Clock::time_point{} + rate_change->first) link.ChangeRate(rate_change->second);
    while (link.TakeAnswer(now)) pacer.Answered(now);
    send_held();
  };

  link.Write(pacer.Wrap("\x1b[2;1H#\x1b[6n\x1b[2;1H\x1b[K", now), now);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (pages[k].hold_before) {
      const Clock::time_point began = now;
      for (;;) {
        send_held();
        const std::string query = pacer.QueryUnasked(now);
        if (!query.empty()) link.Write(query, now);
        if (!held && !pacer.Behind(now)) break;
        tick();
      }
      stood += std::max(Clock::duration{}, now - began - pacer.DistanceInWait());
      if (stops_asking && pages[k].reveal == 1) pacer.StopAsking();
    }
    while (now < Clock::time_point{} + milliseconds(pages[k].pc_ms) + stood) tick();
    held = k;
    send_held();
  }
  while (held) tick();
  // A hold as the terminal shows it: from the last page it showed whole before it to the first
  // byte of the next page.
  for (int reveal = 0; reveal < 2; ++reveal) {
    std::optional<Clock::time_point> before;
    std::size_t after = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      if (pages[k].reveal == reveal && shown[k]) before = shown[k];
      if (pages[k].reveal == reveal + 1 && !after) after = k;
    }
    run.hold_seen_ms[reveal] = before && begun[after] ? Ms(*begun[after] - *before) : -1;
  }
  run.longest_backlog_ms = Ms(link.longest_backlog);
  run.rate = pacer.MeasuredRate();
  run.round_trip_ms = Ms(pacer.RoundTrip());
  return run;
}

// Distance costs nothing but delay: every step goes at its time, and a hold is seen whole.
// Only a backlog drops steps, and then the link never queues more than a step's bytes behind.
TEST(LinkPacer, PacesByTheLinksRateAndDistance) {
  struct Case {
    const char* what;
    int delay_ms;
    double rate;  // 0: unlimited
    FakeLink::Terminal terminal;
    int least_steps;  // shown of each reveal's 25
    int most_steps;
    double least_hold_ms, most_hold_ms;  // as seen
    double most_backlog_ms;              // behind the bytes before a write
    std::optional<std::pair<milliseconds, double>> rate_change = std::nullopt;
    bool stops_asking = false;
    int repaint_step = -1;
  };
  const Case cases[] = {
      {"near and wide", 0, 0, {}, 25, 25, 1995, 2005, 0},
      {"far and wide", 300, 0, {}, 25, 25, 1995, 2005, 0},
      {"far at 125 kB/s", 300, 125000, {}, 25, 25, 1980, 2020, 60},
      {"near and thin (960 B/s)", 0, 960, {}, 1, 6, 1950, 2350, 350},
      // Before the first answer the link is not known: a round trip of steps goes behind the picture.
      {"far and thin (7 kB/s)", 150, 7000, {}, 5, 24, 1950, 2100, 600},
      {"no answers", 0, 0, {false}, 25, 25, 1995, 2005, 0},
      {"far, no answers", 150, 0, {false}, 25, 25, 1995, 2005, 0},
      {"answers stop mid-session", 50, 0, {true, milliseconds(600)}, 25, 25, 1995, 7100, 0},
      {"125 kB/s, then 7 kB/s", 50, 125000, {}, 5, 25, 1950, 3000, 1000, std::pair{milliseconds(2000), 7000.0}},
      // Once queries stop (the closing screen), a hold waits only until the bytes have left: the
      // page still travels the distance, and the next one will. The first reveal of these is
      // the cases above.
      {"far and thin (960 B/s), no queries after the first hold", 150, 960, {}, 1, 6, 1950, 2350, 6000, std::nullopt, true},
      {"far at 7 kB/s, no queries after the first hold", 300, 7000, {}, 5, 25, 1950, 2100, 1000, std::nullopt, true},
      // A repaint (the palette's pin did not take) after small steps whose rate was only the
      // program's pace: over a far wide link no step waits for it, over a thin one steps go.
      {"far and wide, a repaint mid-reveal", 75, 0, {}, 25, 25, 1995, 2005, 0, std::nullopt, false, 6},
      {"far at 125 kB/s, a repaint mid-reveal", 75, 125000, {}, 25, 25, 1980, 2020, 60, std::nullopt, false, 6},
      {"near and thin (7 kB/s), a repaint mid-reveal", 0, 7000, {}, 5, 24, 1950, 2100, 800, std::nullopt, false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RevealRun run =
        RunReveals(milliseconds(c.delay_ms), c.rate, c.terminal, c.rate_change, c.stops_asking, c.repaint_step);
    for (int reveal = c.stops_asking ? 1 : 0; reveal < 2; ++reveal) {
      SCOPED_TRACE(reveal);
      EXPECT_GE(run.steps_shown[reveal], c.least_steps);
      EXPECT_LE(run.steps_shown[reveal], c.most_steps);
      EXPECT_GE(run.hold_seen_ms[reveal], c.least_hold_ms);
      EXPECT_LE(run.hold_seen_ms[reveal], c.most_hold_ms);
    }
    EXPECT_LE(run.longest_backlog_ms, c.most_backlog_ms);
    // Over a wide link every step goes at its time.
    if (c.rate == 0 && c.terminal.stops_answering_at > milliseconds(10000)) {
      EXPECT_LE(run.latest_send_ms, 0.5);
    }
    if (c.terminal.answers) {
      EXPECT_GT(run.round_trip_ms, 2.0 * c.delay_ms - 0.5);
    }
  }
}

}  // namespace
}  // namespace dravapp
