// The link pacer: queries after frames, answers counted off in order, time-outs for terminals
// that do not answer, and the rate measured by the answers for when queries have stopped.
#include "platform/terminal/link_pacer.h"

#include <algorithm>

namespace dravapp {

void LinkPacer::Expire(Clock::time_point now) {
  if (!enabled_ || asked_.empty()) return;
  const auto waited = now - asked_.front();
  if (!answered_ever_ && waited >= kFirstAnswerWait) {
    enabled_ = false;  // it does not answer: frames are sent as they come, as without pacing
    asked_.clear();
    measuring_.clear();
  } else if (waited >= kAnswerWait) {
    // Given up together, so that the next answer is counted for the next query and its bytes.
    asked_.clear();
    measuring_.clear();
  }
}

bool LinkPacer::MaySend(Clock::time_point now) {
  if (estimating_) return !Behind(now);
  Expire(now);
  return !enabled_ || asked_.empty();
}

std::string LinkPacer::Wrap(std::string frame, Clock::time_point now) {
  if (estimating_) {
    if (rate_ > 0 && !frame.empty()) {
      const auto start = free_at_ && *free_at_ > now ? *free_at_ : now;
      free_at_ = start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(static_cast<double>(frame.size()) / (rate_ * kPacedShare)));
    }
    return frame;
  }
  if (!enabled_) return frame;
  if (!first_unasked_write_) first_unasked_write_ = now;
  unasked_bytes_ += frame.size();
  if (unasked_bytes_ >= kQueryAfter_bytes) frame += QueryUnasked(now);
  return frame;
}

std::string LinkPacer::QueryUnasked(Clock::time_point now) {
  if (!enabled_ || estimating_ || unasked_bytes_ == 0) return {};
  measuring_.push_back({first_unasked_write_.value_or(now), unasked_bytes_});
  unasked_bytes_ = 0;
  first_unasked_write_.reset();
  asked_.push_back(now);
  return std::string(kQuery);
}

void LinkPacer::Answered(Clock::time_point now) {
  if (asked_.empty()) return;
  asked_.pop_front();
  answered_ever_ = true;
  if (measuring_.empty()) return;
  const Asked batch = measuring_.front();
  measuring_.pop_front();
  // The round trip is in the time too, so the figure is at most the link's own rate.
  const double seconds = std::chrono::duration<double>(now - batch.first_write).count();
  if (seconds > 0 && batch.bytes >= kMeasureFrom_bytes) rate_ = std::max(rate_, static_cast<double>(batch.bytes) / seconds);
}

void LinkPacer::StopAsking() {
  estimating_ = true;
  asked_.clear();
  measuring_.clear();
  unasked_bytes_ = 0;
  first_unasked_write_.reset();
  free_at_.reset();
}

bool LinkPacer::Behind(Clock::time_point now) {
  if (estimating_) {
    if (free_at_ && now >= *free_at_) free_at_.reset();
    return free_at_.has_value();
  }
  Expire(now);
  return enabled_ && !asked_.empty();
}

std::optional<LinkPacer::Clock::time_point> LinkPacer::GiveUpAt() const {
  if (estimating_) return free_at_;
  if (!enabled_ || asked_.empty()) return std::nullopt;
  return asked_.front() + (answered_ever_ ? kAnswerWait : kFirstAnswerWait);
}

}  // namespace dravapp
