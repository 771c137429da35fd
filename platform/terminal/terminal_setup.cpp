// The terminal's set-up and its undo list; the crash restore is kept in step with it.
#include "platform/terminal/terminal_setup.h"

#include <utility>

#include "platform/terminal/signals.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

TerminalSetup::TerminalSetup(const termios& shell_mode) : shell_mode_(shell_mode) {}

TerminalSetup::~TerminalSetup() { GiveBack(); }

// The empty `enter` is what marks a step as only held: Suspend, Resume and CrashRestore pass over
// it, and GiveBack alone runs its release.
void TerminalSetup::Hold(std::function<void()> release) { steps_.push_back(Step{{}, std::move(release), {}}); }

std::size_t TerminalSetup::Enter(std::function<void()> enter, std::function<void()> leave, std::string crash_bytes) {
  enter();
  steps_.push_back(Step{std::move(enter), std::move(leave), std::move(crash_bytes)});
  Arm();
  return steps_.size() - 1;
}

std::size_t TerminalSetup::Enter(std::string on, std::string off) {
  // Copied first, since `off` is moved into the leave function below.
  std::string crash_bytes = off;
  return Enter([on = std::move(on)] { WriteOut(on); }, [off = std::move(off)] { WriteOut(off); },
               std::move(crash_bytes));
}

void TerminalSetup::Leave(std::size_t mode) {
  if (mode >= steps_.size() || !steps_[mode].enter) return;
  // During a suspend the mode has already been left.
  if (!suspended_) steps_[mode].leave();
  // The slot is blanked, not erased, so the numbers Enter returned for later modes stay right. Its
  // `leave` must be callable, because GiveBack still calls it and an empty std::function would
  // throw.
  steps_[mode] = Step{{}, [] {}, {}};
  Arm();
}

void TerminalSetup::SetCrashBytes(std::size_t mode, std::string crash_bytes) {
  if (mode >= steps_.size() || !steps_[mode].enter) return;
  steps_[mode].crash_bytes = std::move(crash_bytes);
  Arm();
}

void TerminalSetup::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  terminal_signals::Disarm();  // the terminal is the shell's until the resume
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
    if (step->enter) step->leave();
}

void TerminalSetup::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  for (Step& step : steps_)
    if (step.enter) step.enter();
  Arm();
}

void TerminalSetup::GiveBack() {
  while (!steps_.empty()) {
    Step step = std::move(steps_.back());
    steps_.pop_back();
    // After a suspend the modes are already undone, but what is held still has to be released.
    if (!suspended_ || !step.enter) step.leave();
    // Only now do the step's crash bytes go, so a crash during its `leave` still undoes it.
    Arm();
  }
  suspended_ = false;
}

std::string TerminalSetup::CrashRestore() const {
  std::string restore;
  // Modes entered with crash bytes "a", then "b", give "ba".
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
    if (step->enter) restore += step->crash_bytes;
  return restore;
}

void TerminalSetup::Arm() const {
  bool entered = false;
  for (const Step& step : steps_) entered = entered || static_cast<bool>(step.enter);
  if (entered && !suspended_) terminal_signals::Arm(CrashRestore(), shell_mode_);
  else terminal_signals::Disarm();
}

}  // namespace dravapp
