// The start-up conversation: what is asked when, and what the answers settle.
#include "platform/terminal/start_conversation.h"

#include <string>
#include <variant>

#include "platform/terminal/link_pacer.h"

namespace dravapp {

// All in one burst, each question counted on the link: the width probe and a status query
// whose answer soon tells the link's distance; the user's palette; the cursor's style,
// synchronized output and a status query after them. The first frame follows at once, in the
// 16 colours; the PC's are pinned in their place once the user's have been told, and the
// terminal's own depth comes back if the pin did not take.
void StartConversation::Start(Clock::time_point now) {
  if (started_ || !answers_) return;
  started_ = true;
  started_at_ = now;
  said_.push_back({Said::How::Asked, std::string(AmbiguousWidthProbe())});
  const bool palette = depth_ != ColourDepth::Monochrome;
  if (palette) {
    said_.push_back({Said::How::Told, StartQuestions::Before(true)});
    drawn_depth_ = ColourDepth::Sixteen;
  }
  said_.push_back({Said::How::Asked, StartQuestions::After()});
}

bool StartConversation::Answered(const TerminalAnswer& answer) {
  if (std::holds_alternative<StatusReport>(answer)) {
    ++status_answers_;
    // The second status answer follows the burst's last question, unless the pin went out
    // after them: then the checked entry's answer is the last.
    if (status_answers_ == 2 && Going() && !pin_sent_) End();
    return false;
  }
  if (const auto* cursor = std::get_if<CursorReport>(&answer)) {
    if (!started_ || width_ != WidthVerdict::Unknown || !IsAmbiguousWidthAnswer(cursor->row)) return false;
    width_ = VerdictOf(cursor->row, cursor->column);
    return true;
  }
  if (!Going()) return false;
  if (const auto* palette = std::get_if<PaletteReport>(&answer)) PaletteAnswered(palette->index, palette->colour.String());
  if (const auto* shape = std::get_if<CursorShapeReport>(&answer)) questions_.CursorShapeAnswered(shape->shape);
  if (const auto* mode = std::get_if<ModeReport>(&answer)) questions_.ModeAnswered(mode->mode, mode->state);
  return true;
}

// The PC's 16 colours are set once the user's are known, never in the questions' own burst:
// Alacritty tells a colour as it is when it gets round to answering. The checked entry asked
// again after them tells whether they took.
void StartConversation::PaletteAnswered(int index, const std::string& colour) {
  questions_.PaletteAnswered(index, colour);
  if (index == 15 && !pin_sent_) {
    pin_sent_ = true;
    said_.push_back({Said::How::Pinned, StartQuestions::Pin()});
    said_.push_back({Said::How::Asked, StartQuestions::Check()});
  } else if (pin_sent_ && questions_.Checked()) {
    End();
  }
}

void StartConversation::Tick(Clock::time_point now) {
  if (const std::optional<Clock::time_point> end = EndsAt(); end && now >= *end) End();
}

std::optional<StartConversation::Clock::time_point> StartConversation::EndsAt() const {
  if (!Going()) return std::nullopt;
  return started_at_ + (status_answers_ == 0 ? Clock::duration(LinkPacer::kFirstAnswerWait)
                                             : Clock::duration(LinkPacer::kAnswerWait));
}

void StartConversation::End() {
  questions_.End();
  if (questions_.Has256() && (depth_ == ColourDepth::Eight || depth_ == ColourDepth::Sixteen))
    depth_ = ColourDepth::Palette256;
  if (!Pinned()) drawn_depth_ = depth_;
}

}  // namespace dravapp
