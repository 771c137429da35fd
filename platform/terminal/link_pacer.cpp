// The link pacer: queries after frames, answers counted off in order, time-outs for terminals
// that do not answer.
#include "platform/terminal/link_pacer.h"

namespace dravapp {

void LinkPacer::Expire(Clock::time_point now) {
  if (!enabled_ || asked_.empty()) return;
  const auto waited = now - asked_.front();
  if (!answered_ever_ && waited >= kFirstAnswerWait) {
    enabled_ = false;  // it does not answer: frames are sent as they come, as without pacing
    asked_.clear();
  } else if (waited >= kAnswerWait) {
    asked_.clear();
  }
}

bool LinkPacer::MaySend(Clock::time_point now) {
  Expire(now);
  return !enabled_ || asked_.empty();
}

std::string LinkPacer::Wrap(std::string frame, Clock::time_point now) {
  if (!enabled_) return frame;
  unasked_bytes_ += frame.size();
  if (unasked_bytes_ >= kQueryAfter_bytes) frame += QueryUnasked(now);
  return frame;
}

std::string LinkPacer::QueryUnasked(Clock::time_point now) {
  if (!enabled_ || unasked_bytes_ == 0) return {};
  unasked_bytes_ = 0;
  asked_.push_back(now);
  return std::string(kQuery);
}

void LinkPacer::Answered() {
  if (asked_.empty()) return;
  asked_.pop_front();
  answered_ever_ = true;
}

bool LinkPacer::Behind(Clock::time_point now) {
  Expire(now);
  return enabled_ && !asked_.empty();
}

std::optional<LinkPacer::Clock::time_point> LinkPacer::GiveUpAt() const {
  if (!enabled_ || asked_.empty()) return std::nullopt;
  return asked_.front() + (answered_ever_ ? kAnswerWait : kFirstAnswerWait);
}

}  // namespace dravapp
