// The host users run: the PC's page in a real terminal, and the terminal's keys and mouse
// handed to the PC as its own.
#pragma once

#include <memory>
#include <string>

#include "platform/pc/host.h"

namespace dravapp {

class TerminalHost final : public Host {
 public:
  // Takes over the terminal; nullptr and a one-line reason, with the terminal untouched, when
  // stdin or stdout is not a terminal, TERM is unset or unusable, or the locale is not UTF-8.
  static std::unique_ptr<TerminalHost> Open(std::string& error);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back and prints the last screen on it, so that it stays under the
  // shell prompt as on DOS, then `message` and CR LF when there is one.
  void Finish(const std::string& message);

  DisplayKind Display() const override;
  bool MousePresent() const override;
  Millis Now() override;
  void Present(const TextPage& page, const CursorState& cursor) override;
  void WaitUntil(Millis deadline, PcInput& input) override;
  void WaitForInput(PcInput& input) override;
  void WaitForInputUntil(Millis deadline, PcInput& input) override;
  void PollInput(PcInput& input) override;
  void ToneOn(int tone_hz) override;
  void ToneOff() override;
  void LeaveKeysUnread(PcInput& input) override;

 private:
  class Session;
  explicit TerminalHost(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};

}  // namespace dravapp
