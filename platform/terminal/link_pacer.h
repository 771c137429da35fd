// Keeps the terminal's screen in time with the page over any link. Frames are followed by a
// status query (ESC [ 5 n), whose answer says the terminal has taken everything before it.
// The answers measure the link the way TCP's BBR measures a path: the least round trip (its
// distance) and the rate at which it delivers bytes (its width). Frames go as they come while
// the bytes in flight fit in what the link carries in a round trip plus a step's worth; only a
// backlog, bytes waiting to be carried, holds a frame back, and the page drawn at the next
// chance is the latest one, the frames skipped meanwhile never sent. Distance alone holds
// nothing. A terminal that has not answered its first query in the start-up wait is never
// waited for; one that stops answering is given up and paced by the rate measured. Once
// queries must stop (the terminal's input is left for the shell) frames are paced by that rate
// too. A pure object on a clock it is handed, so it is tested without a link.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

class LinkPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::string_view kQuery = "\x1b[5n";
  // Small frames (a typed letter) go without a query of their own until this many bytes have
  // gone since the last one.
  static constexpr std::size_t kQueryAfter_bytes = 16;
  // A terminal that has not answered its first question in this long never will: frames are
  // no longer held for answers. Longer than the round trip of the farthest link.
  static constexpr std::chrono::milliseconds kFirstAnswerWait{1000};
  // Once it has answered, an answer is given up after four times the time its bytes should
  // take, but never sooner than the first and never later than the second of these.
  static constexpr std::chrono::milliseconds kLeastAnswerWait{5000};
  static constexpr std::chrono::milliseconds kAnswerWait{30000};
  // A step of a reveal: a backlog the link carries in this long is no backlog yet.
  static constexpr std::chrono::milliseconds kStep{50};
  // Only answers for this many bytes or more measure the rate: a few bytes take too little
  // time for the figure to be true (a reader's ticks).
  static constexpr std::size_t kMeasureFrom_bytes = 256;
  // The rate is the fastest of the last few measured while the link was kept busy, so a link
  // that becomes slower is believed within this many answers.
  static constexpr std::size_t kRateSamples = 6;
  // Without queries frames are paced at this share of the measured rate, so that a link a
  // little slower than measured still shows a hold as a hold.
  static constexpr double kPacedShare = 0.9;

  // `answers`: the terminal answers status queries at all (an ANSI terminal).
  explicit LinkPacer(bool answers) : state_(answers ? State::Unheard : State::Off) {}

  // Whether a frame may be sent now: the link is not behind.
  bool MaySend(Clock::time_point now);
  // `frame` is being sent at `now`: the bytes to write, the query appended when it is due.
  std::string Wrap(std::string frame, Clock::time_point now);
  // The query for what was sent since the last one, when there is any (before a long wait).
  std::string QueryUnasked(Clock::time_point now);
  // A query now, even when nothing was sent since the last one: its answer comes after every
  // key typed while the terminal showed what was sent before it. Nothing when not asking.
  std::string QueryNow(Clock::time_point now);
  // The terminal answered the oldest query at `now`.
  void Answered(Clock::time_point now);
  // `bytes` go to the terminal at `now` with no query of their own (questions whose answers
  // end in the next query's).
  void Count(std::size_t bytes, Clock::time_point now);
  // Frames are followed by `query` from now on, a question the terminal answers where it does
  // not answer the status query; its answers come to Answered. Waits for them as for a
  // terminal not heard yet; the first one asks for everything not answered for so far.
  void AskWith(std::string query);
  const std::string& Query() const { return query_; }
  // No more queries from now on: frames are paced by the measured rate, or not at all when
  // nothing was measured.
  void StopAsking();

  // The link's rate as measured, in bytes a second (0: none yet).
  double MeasuredRate() const { return rate_; }
  // The least round trip seen (zero: none yet).
  Clock::duration RoundTrip() const { return round_trip_.value_or(Clock::duration::zero()); }
  // The part of a wait for the screen that is the link's distance: the round trip while
  // asking, nothing once paced by the rate (LinkPacer.PacesByTheLinksRateAndDistance).
  Clock::duration DistanceInWait() const { return Asking() ? RoundTrip() : Clock::duration::zero(); }
  // Bytes sent have not been answered for yet: the screen may be behind the page.
  bool Behind(Clock::time_point now);
  // A query has not been answered yet, and is still waited for.
  bool AnswerOwed() const { return Asking() && !asked_.empty(); }
  // When a wait for an answer ends by the clock, if one is outstanding; once queries have
  // stopped, when the link is estimated to have taken the bytes sent.
  std::optional<Clock::time_point> GiveUpAt() const;

 private:
  enum class State {
    Unheard,  // asking, no answer yet
    Heard,    // asking, the terminal answers
    Paced,    // no queries: paced by the measured rate
    Off,      // the terminal does not answer: nothing paced
  };
  struct Asked {
    Clock::time_point at;              // the query sent
    std::size_t upto;                  // bytes sent before it, in all
    std::size_t delivered_then;        // bytes answered for when it was sent
    Clock::time_point delivered_time;  // the answer before it, or the first write after an idle link
    bool busy;                         // the link was behind when it was sent: its rate is the link's
  };
  struct Sample {
    double rate;
    bool busy;
  };

  bool Asking() const { return state_ == State::Unheard || state_ == State::Heard; }
  void Expire(Clock::time_point now);
  void TakeRoundTrip(Clock::duration sample);
  void TakeRate(double rate, bool busy);
  // The bytes sent and not yet answered for, beyond what the link holds in a round trip.
  double Backlog() const;
  // The rate was measured, at least once, while the link was kept busy: it is the link's.
  bool RateOfBusyLink() const;
  // The answers show bytes queued on the link at `now`.
  bool QueueShown(Clock::time_point now) const;
  Clock::duration AnswerWait(const Asked& asked) const;

  State state_;
  std::string query_{kQuery};
  std::deque<Asked> asked_;  // queries sent and not yet answered, oldest first
  std::size_t sent_ = 0;       // bytes sent while asking, in all
  std::size_t delivered_ = 0;  // of those, answered for
  std::size_t unasked_bytes_ = 0;
  std::optional<Clock::time_point> first_unasked_write_;
  std::optional<Clock::time_point> last_answer_;
  Clock::time_point last_answered_query_{};
  Clock::duration last_queueing_{};  // the last answer's round trip beyond the least
  std::optional<Clock::duration> round_trip_;  // the least seen: a link's distance does not shrink
  std::deque<Sample> samples_;
  double rate_ = 0;  // bytes a second
  std::optional<Clock::time_point> free_at_;  // paced: when the link has taken what was sent
};

}  // namespace dravapp
