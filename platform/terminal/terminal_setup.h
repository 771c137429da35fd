// The terminal taken over step by step, each step recorded with its undo as it is made, so the
// terminal is given back in reverse order on every way out: the end of the program, a signal,
// a suspend (and the resume after it), and, through the bytes each mode leaves for it, a crash.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <termios.h>

namespace dravapp {

class TerminalSetup {
 public:
  // `shell_mode`: the tty's modes as the shell left them, put back by a crash.
  explicit TerminalSetup(const termios& shell_mode);
  ~TerminalSetup();  // gives the terminal back
  TerminalSetup(const TerminalSetup&) = delete;
  TerminalSetup& operator=(const TerminalSetup&) = delete;

  // Something kept until the terminal is given back and released then, not on a suspend:
  // signal handlers, the screen's memory.
  void Hold(std::function<void()> release);
  // A mode of the terminal: `enter` runs now and again at every resume, `leave` at every
  // suspend and when the terminal is given back. A crash writes `crash_bytes` in place of
  // `leave`, so they must undo as much as it does, with the tty's modes put back beside them.
  // Returns the mode's number, for Leave.
  std::size_t Enter(std::function<void()> enter, std::function<void()> leave, std::string crash_bytes);
  // A mode switched on and off by escape sequences alone.
  std::size_t Enter(std::string on, std::string off);
  // The mode `mode` left now, before the others; it is not entered again.
  void Leave(std::size_t mode);
  // What a crash writes for the mode `mode` from now on, once it is known what undoes it.
  void SetCrashBytes(std::size_t mode, std::string crash_bytes);

  // Every mode left, the newest first; then every mode entered again, the oldest first.
  void Suspend();
  void Resume();
  // Every step undone, the newest first; once.
  void GiveBack();

  // What a crash would write now: the crash bytes of the modes entered, the newest first.
  std::string CrashRestore() const;

 private:
  struct Step {
    std::function<void()> enter;  // empty for what is only held
    std::function<void()> leave;
    std::string crash_bytes;
  };
  void Arm() const;

  termios shell_mode_;
  std::vector<Step> steps_;
  bool suspended_ = false;
};

}  // namespace dravapp
