// Pacing frames to the link by the terminal's answers, on a clock of the test's own.
#include "platform/terminal/link_pacer.h"

#include <gtest/gtest.h>

#include <string>

namespace dravapp {
namespace {

using Clock = LinkPacer::Clock;
using std::chrono::milliseconds;

const std::string kFrame(200, 'x');

bool Asks(const std::string& sent) { return sent.ends_with(LinkPacer::kQuery); }

TEST(LinkPacer, AFrameWaitsForTheAnswerToTheOneBefore) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  ASSERT_TRUE(pacer.MaySend(t0));
  EXPECT_TRUE(Asks(pacer.Wrap(kFrame, t0)));
  EXPECT_FALSE(pacer.MaySend(t0 + milliseconds(50)));
  EXPECT_TRUE(pacer.Behind(t0 + milliseconds(50)));
  pacer.Answered(t0);
  EXPECT_TRUE(pacer.MaySend(t0 + milliseconds(60)));
  EXPECT_FALSE(pacer.Behind(t0 + milliseconds(60)));
}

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
  pacer.Wrap(kFrame, t0);
  EXPECT_EQ(pacer.GiveUpAt(), t0 + LinkPacer::kFirstAnswerWait);
  EXPECT_FALSE(pacer.MaySend(t0 + LinkPacer::kFirstAnswerWait - milliseconds(1)));
  EXPECT_TRUE(pacer.MaySend(t0 + LinkPacer::kFirstAnswerWait));
  // From then on frames go as they come, with no queries.
  EXPECT_EQ(pacer.Wrap(kFrame, t0 + milliseconds(2100)), kFrame);
  EXPECT_FALSE(pacer.Behind(t0 + milliseconds(2100)));
  EXPECT_EQ(LinkPacer(false).Wrap(kFrame, t0), kFrame);
}

TEST(LinkPacer, AnAnswerLostAfterOthersCameIsGivenUpLater) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  pacer.Wrap(kFrame, t0);
  pacer.Answered(t0);
  pacer.Wrap(kFrame, t0 + milliseconds(100));
  // A slow link: longer than the first answer's wait is still waited for.
  EXPECT_FALSE(pacer.MaySend(t0 + milliseconds(100) + LinkPacer::kFirstAnswerWait));
  EXPECT_TRUE(pacer.MaySend(t0 + milliseconds(100) + LinkPacer::kAnswerWait));
  EXPECT_TRUE(Asks(pacer.Wrap(kFrame, t0 + milliseconds(100) + LinkPacer::kAnswerWait)));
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

// The rate is the fastest one measured: a frame answered late (the reader was slow to start,
// the answer came after a pause) does not slow the estimate, and a few bytes answered at once
// (a typed letter, read in the same tick as the query) do not speed it up.
TEST(LinkPacer, TheMeasuredRateIsTheFastestOfTheAnswers) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  pacer.Wrap(std::string(LinkPacer::kMeasureFrom_bytes - 1, 'x'), t0);
  pacer.Answered(t0 + milliseconds(1));
  EXPECT_EQ(pacer.MeasuredRate(), 0);
  pacer.Wrap(std::string(1000, 'x'), t0);
  pacer.Answered(t0 + milliseconds(1000));
  pacer.Wrap(std::string(1000, 'x'), t0 + milliseconds(2000));
  pacer.Answered(t0 + milliseconds(2500));
  pacer.Wrap(std::string(1000, 'x'), t0 + milliseconds(3000));
  pacer.Answered(t0 + milliseconds(5000));
  EXPECT_NEAR(pacer.MeasuredRate(), 2000, 1e-6);
  // Small frames that went without a query of their own count with the next that asks.
  pacer.Wrap("a", t0 + milliseconds(6000));
  pacer.Wrap(std::string(2999, 'x'), t0 + milliseconds(6100));
  pacer.Answered(t0 + milliseconds(7000));
  EXPECT_NEAR(pacer.MeasuredRate(), 3000, 1e-6);
}

// An answer given up for is forgotten with its bytes: the next answer measures the frame it
// answers for, not the one given up.
TEST(LinkPacer, AfterAGiveUpAnswersPairWithTheirOwnFrames) {
  LinkPacer pacer(true);
  const Clock::time_point t0{};
  pacer.Wrap(kFrame, t0);
  pacer.Answered(t0 + milliseconds(10));
  pacer.Wrap(std::string(1000, 'x'), t0 + milliseconds(100));  // its answer is lost
  const Clock::time_point later = t0 + milliseconds(100) + LinkPacer::kAnswerWait;
  ASSERT_TRUE(pacer.MaySend(later));
  EXPECT_FALSE(pacer.AnswerOwed());
  EXPECT_TRUE(Asks(pacer.Wrap(std::string(4000, 'x'), later)));
  pacer.Answered(later + milliseconds(1000));
  EXPECT_NEAR(pacer.MeasuredRate(), 4000, 1e-6);
}

}  // namespace
}  // namespace dravapp
