// Keeps the terminal's screen in time with the page when the link to it is slow: frames are
// followed by a status query (ESC [ 5 n), whose answer says the terminal has taken everything
// before it, and a new frame waits while an answer is outstanding, so frames never queue on
// the link; the page drawn at the next chance is the latest one, and the skipped frames are
// simply never sent. Each answer also measures the link: the bytes of its frames over the time
// from their first write to the answer, a rate no faster than the link's. Once queries must
// stop (the terminal's input is left for the shell), frames are paced by the fastest rate
// measured: a frame waits until the bytes before it would have left. A pure object on a clock
// it is handed, so it is tested without a link.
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
  // A terminal that has not answered its first query in this long never will: frames are no
  // longer held for answers.
  static constexpr std::chrono::milliseconds kFirstAnswerWait{2000};
  // An answer this late, from a terminal that has answered before, is taken as lost: frames go
  // again. Long, since a big frame over a slow link takes seconds.
  static constexpr std::chrono::milliseconds kAnswerWait{30000};

  // Only answers for this many bytes or more measure the rate: a few bytes take too little
  // time for the figure to be true (a reader's ticks, the round trip).
  static constexpr std::size_t kMeasureFrom_bytes = 256;
  // Without queries frames are paced at this share of the measured rate, so that a link a
  // little slower than measured still shows a hold as a hold.
  static constexpr double kPacedShare = 0.9;

  // `answers`: the terminal answers status queries at all (an ANSI terminal).
  explicit LinkPacer(bool answers) : enabled_(answers) {}

  // Whether a frame may be sent now: no answer is outstanding.
  bool MaySend(Clock::time_point now);
  // `frame` is being sent at `now`: the bytes to write, the query appended when it is due.
  std::string Wrap(std::string frame, Clock::time_point now);
  // The query for what was sent since the last one, when there is any (before a long wait).
  std::string QueryUnasked(Clock::time_point now);
  // The terminal answered the oldest query at `now`.
  void Answered(Clock::time_point now);
  // No more queries from now on: frames are paced by the measured rate, or not at all when
  // nothing was measured. Call when no answer is outstanding.
  void StopAsking();
  // A query has not been answered yet, and is still waited for.
  bool AnswerOwed() const { return enabled_ && !estimating_ && !asked_.empty(); }
  // The fastest rate measured so far, in bytes a second (0: none).
  double MeasuredRate() const { return rate_; }
  // Bytes sent have not been answered for yet: the screen may be behind the page.
  bool Behind(Clock::time_point now);
  // When a wait for an answer ends by the clock, if one is outstanding; once queries have
  // stopped, when the link is estimated to have taken the bytes sent.
  std::optional<Clock::time_point> GiveUpAt() const;

 private:
  void Expire(Clock::time_point now);

  struct Asked {
    Clock::time_point first_write;  // of the bytes this query follows
    std::size_t bytes;
  };

  bool enabled_;
  bool answered_ever_ = false;
  std::deque<Clock::time_point> asked_;  // queries sent and not yet answered, oldest first
  std::size_t unasked_bytes_ = 0;        // sent since the last query
  std::deque<Asked> measuring_;          // beside asked_, for the rate
  std::optional<Clock::time_point> first_unasked_write_;
  double rate_ = 0;                       // bytes a second, the fastest measured
  bool estimating_ = false;               // queries stopped: paced by rate_
  std::optional<Clock::time_point> free_at_;  // when the link has taken what was sent
};

}  // namespace dravapp
