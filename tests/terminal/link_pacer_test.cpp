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
  pacer.Answered();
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
      pacer.Answered();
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
  pacer.Answered();
  pacer.Wrap(kFrame, t0 + milliseconds(100));
  // A slow link: longer than the first answer's wait is still waited for.
  EXPECT_FALSE(pacer.MaySend(t0 + milliseconds(100) + LinkPacer::kFirstAnswerWait));
  EXPECT_TRUE(pacer.MaySend(t0 + milliseconds(100) + LinkPacer::kAnswerWait));
  EXPECT_TRUE(Asks(pacer.Wrap(kFrame, t0 + milliseconds(100) + LinkPacer::kAnswerWait)));
}

}  // namespace
}  // namespace dravapp
