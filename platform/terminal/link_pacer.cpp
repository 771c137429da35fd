// The link pacer: queries after frames, answers counted off in order, the link's distance and
// rate measured from their timing, time-outs for terminals that do not answer.
#include "platform/terminal/link_pacer.h"

#include <algorithm>
#include <utility>

namespace dravapp {

namespace {

using Seconds = std::chrono::duration<double>;

double SecondsOf(LinkPacer::Clock::duration d) { return std::chrono::duration_cast<Seconds>(d).count(); }

}  // namespace

double LinkPacer::Backlog() const {
  const double in_flight = static_cast<double>(sent_ - delivered_);
  return in_flight - rate_ * SecondsOf(RoundTrip());
}

LinkPacer::Clock::duration LinkPacer::AnswerWait(const Asked& asked) const {
  if (rate_ <= 0) return kAnswerWait;
  const double expected = static_cast<double>(asked.upto - delivered_) / rate_ + SecondsOf(RoundTrip());
  const auto wait = std::chrono::duration_cast<Clock::duration>(Seconds(4 * expected));
  return std::clamp<Clock::duration>(wait, kLeastAnswerWait, kAnswerWait);
}

void LinkPacer::Expire(Clock::time_point now) {
  if (!Asking() || asked_.empty()) return;
  const auto waited = now - asked_.front().at;
  if (state_ == State::Unheard && waited >= kFirstAnswerWait) {
    state_ = State::Off;  // it does not answer: frames are sent as they come, as without pacing
  } else if (state_ == State::Heard && waited >= AnswerWait(asked_.front())) {
    // It answered before and no longer does: paced by what it showed of the link from now on.
    state_ = rate_ > 0 ? State::Paced : State::Off;
  } else {
    return;
  }
  asked_.clear();
  delivered_ = sent_;
  unasked_bytes_ = 0;
  first_unasked_write_.reset();
  free_at_.reset();
}

bool LinkPacer::MaySend(Clock::time_point now) {
  Expire(now);
  switch (state_) {
    case State::Unheard:
    case State::Off: return true;
    case State::Paced: return !Behind(now);
    case State::Heard: break;
  }
  if (asked_.empty()) return true;
  // Behind: more is waiting to be carried than the link takes in a step. A rate measured only
  // while the link was never kept busy is the program's own pace, a lower bound of the link's:
  // the backlog it makes of a big frame holds the next only once the round trips show a queue
  // too (pinned by LinkPacer.PacesByTheLinksRateAndDistance, "a repaint mid-reveal").
  if (Backlog() <= rate_ * SecondsOf(kStep)) return true;
  return rate_ > 0 && !RateOfBusyLink() && !QueueShown(now);
}

bool LinkPacer::RateOfBusyLink() const {
  return std::any_of(samples_.begin(), samples_.end(), [](const Sample& sample) { return sample.busy; });
}

// The last answer came back later than the link's distance by more than a step, or the oldest
// query outstanding has waited that long already.
bool LinkPacer::QueueShown(Clock::time_point now) const {
  const Clock::duration late = RoundTrip() + kStep;
  return last_queueing_ > kStep || (!asked_.empty() && now - asked_.front().at > late);
}

std::string LinkPacer::Wrap(std::string frame, Clock::time_point now) {
  if (frame.empty()) return frame;
  if (state_ == State::Paced) {
    const auto start = free_at_ && *free_at_ > now ? *free_at_ : now;
    free_at_ = start + std::chrono::duration_cast<Clock::duration>(
                           Seconds(static_cast<double>(frame.size()) / (rate_ * kPacedShare)));
    return frame;
  }
  if (!Asking()) return frame;
  Count(frame.size(), now);
  if (unasked_bytes_ >= kQueryAfter_bytes) frame += QueryUnasked(now);
  return frame;
}

std::string LinkPacer::QueryNow(Clock::time_point now) {
  if (!Asking()) return {};
  if (unasked_bytes_ != 0) return QueryUnasked(now);
  asked_.push_back(Asked{now, sent_, delivered_, last_answer_.value_or(now), false});
  return query_;
}

std::string LinkPacer::QueryUnasked(Clock::time_point now) {
  if (!Asking() || unasked_bytes_ == 0) return {};
  const Clock::time_point first_write = first_unasked_write_.value_or(now);
  // The rate of the bytes up to this query is timed from the answer before it; on a link that
  // had nothing in flight, from their first write.
  Clock::time_point since = first_write;
  if (sent_ - unasked_bytes_ > delivered_) {
    if (last_answer_) since = *last_answer_;
    else if (!asked_.empty()) since = asked_.front().delivered_time;
  }
  // Busy: what is in flight is more than the link holds, as far as is known yet.
  const bool busy = (rate_ > 0 && Backlog() > 0) || last_queueing_ > kStep;
  asked_.push_back(Asked{now, sent_, delivered_, since, busy});
  unasked_bytes_ = 0;
  first_unasked_write_.reset();
  return query_;
}

void LinkPacer::TakeRoundTrip(Clock::duration sample) {
  if (!round_trip_ || sample < *round_trip_) round_trip_ = sample;
}

void LinkPacer::TakeRate(double rate, bool busy) {
  // While the link was not kept busy the figure is the program's own pace, not the link's: it
  // may raise the estimate, never lower it.
  if (!busy && rate <= rate_) return;
  samples_.push_back(Sample{rate, busy});
  if (samples_.size() > kRateSamples) samples_.pop_front();
  rate_ = 0;
  for (const Sample& sample : samples_) rate_ = std::max(rate_, sample.rate);
}

void LinkPacer::Answered(Clock::time_point now) {
  if (!Asking() || asked_.empty()) return;
  const Asked asked = asked_.front();
  asked_.pop_front();
  state_ = State::Heard;
  const bool distance_known = round_trip_.has_value();
  TakeRoundTrip(now - asked.at);
  last_queueing_ = (now - asked.at) - *round_trip_;

  // Figures each no faster than the link: the bytes answered for since this query's
  // predecessor was answered, over that time (BBR's delivery rate); and the bytes between the
  // last answer and this one, over the longer of the times between the answers and between
  // the queries (answers read together do not make the link faster).
  double rate = 0;
  const std::size_t since_then = asked.upto - asked.delivered_then;
  const double since_seconds = SecondsOf(now - asked.delivered_time);
  if (since_then >= kMeasureFrom_bytes && since_seconds > 0) rate = static_cast<double>(since_then) / since_seconds;
  const std::size_t bytes = asked.upto - delivered_;
  if (last_answer_ && bytes >= kMeasureFrom_bytes) {
    const double between = std::max(SecondsOf(now - *last_answer_), SecondsOf(asked.at - last_answered_query_));
    if (between >= 0.001) rate = std::max(rate, static_cast<double>(bytes) / between);
  }
  // And, once an earlier answer told the link's distance, the bytes since the last answer over
  // the time their answer came back later than that, but at least a step: over a far link that
  // carries them at once this is the most that is known of its rate (a frame a step).
  if (distance_known && bytes >= kMeasureFrom_bytes)
    rate = std::max(rate, static_cast<double>(bytes) / SecondsOf(std::max<Clock::duration>(last_queueing_, kStep)));
  if (rate > 0) TakeRate(rate, asked.busy || last_queueing_ > kStep);

  delivered_ = asked.upto;
  last_answer_ = now;
  last_answered_query_ = asked.at;
}

void LinkPacer::Count(std::size_t bytes, Clock::time_point now) {
  if (!Asking() || bytes == 0) return;
  if (!first_unasked_write_) first_unasked_write_ = now;
  unasked_bytes_ += bytes;
  sent_ += bytes;
}

void LinkPacer::AskWith(std::string query) {
  query_ = std::move(query);
  state_ = State::Unheard;
  // The first new query asks for everything not answered for yet, from the first write it
  // covers: its answer measures the link's rate at once, as the first answer to the old query
  // would have, where frames too small to measure one each would leave the rate unknown and
  // every frame held while one is in flight.
  const std::optional<Clock::time_point> first =
      !asked_.empty() ? std::optional(asked_.front().at) : first_unasked_write_;
  asked_.clear();
  unasked_bytes_ = sent_ - delivered_;
  first_unasked_write_ = unasked_bytes_ != 0 ? first : std::nullopt;
  last_answer_.reset();
}

void LinkPacer::StopAsking() {
  state_ = rate_ > 0 ? State::Paced : State::Off;
  asked_.clear();
  delivered_ = sent_;
  unasked_bytes_ = 0;
  first_unasked_write_.reset();
  free_at_.reset();
}

bool LinkPacer::Behind(Clock::time_point now) {
  Expire(now);
  switch (state_) {
    case State::Off: return false;
    case State::Paced:
      if (free_at_ && now >= *free_at_) free_at_.reset();
      return free_at_.has_value();
    case State::Unheard:
    case State::Heard: return !asked_.empty();
  }
  return false;
}

std::optional<LinkPacer::Clock::time_point> LinkPacer::GiveUpAt() const {
  if (state_ == State::Paced) return free_at_;
  if (!Asking() || asked_.empty()) return std::nullopt;
  return asked_.front().at + (state_ == State::Unheard ? Clock::duration(kFirstAnswerWait) : AnswerWait(asked_.front()));
}

}  // namespace dravapp
