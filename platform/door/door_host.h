// The host a bulletin board starts as its door: the PC's page drawn for the caller's BBS
// terminal in code page 437 and ANSI-BBS, over the line the board hands over, and the caller's
// keys as the PC's. The line ends with the caller: a hang-up ends the program at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/pc/host.h"

namespace dravapp {

struct DoorLine {
  enum class Kind {
    Stdio,   // stdin and stdout, a pty or a pipe; no telnet (the board speaks it)
    Telnet,  // a socket handed over by the board, to the caller's telnet client
    Connect, // a TCP connection to the board on 127.0.0.1, raw
  };
  Kind kind = Kind::Stdio;
  int socket = -1;  // Telnet: the handle
  int port = 0;     // Connect
  // The caller's rows where the line cannot tell (a drop file's), else 25.
  std::optional<int> rows;
};

class DoorHost final : public Host {
 public:
  // Takes the line; nullptr and one line of reason when it cannot be used (a socket handle
  // that is no socket, a board that does not answer on the port).
  static std::unique_ptr<DoorHost> Open(const DoorLine& line, std::string& error);
  ~DoorHost() override;
  DoorHost(const DoorHost&) = delete;
  DoorHost& operator=(const DoorHost&) = delete;

  // Gives the line back to the board: the last frame sent, the pen reset, the cursor shown,
  // the tty's mode as it was; the picture stays as it is. `message` goes to stderr, unless
  // that is the caller's line.
  void Finish(const std::string& message);

  DisplayKind Display() const override { return DisplayKind::Colour; }
  bool MousePresent() const override { return false; }
  Millis Now() override;
  void Present(const TextPage& page, const CursorState& cursor) override;
  void WaitUntil(Millis deadline, PcInput& input) override;
  void WaitForInput(PcInput& input) override;
  void WaitForInputUntil(Millis deadline, PcInput& input) override;
  void PollInput(PcInput& input) override;
  void ToneOn(int tone_hz) override;
  void ToneOff() override {}
  void LeaveKeysUnread(PcInput& input) override;

 private:
  class Session;
  explicit DoorHost(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};

}  // namespace dravapp
