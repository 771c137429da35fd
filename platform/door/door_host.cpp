// The door host puts its pieces together: the line (a pty, a pipe or a socket, telnet on the
// board's socket), the terminal room's renderer with the ANSI-BBS table, the link pacer, the
// input parser with the bulletin-board keys, and the signals a board sends.
#include "platform/door/door_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/door/ansi_bbs.h"
#include "platform/door/door_signals.h"
#include "platform/door/telnet.h"
#include "platform/terminal/crash_restore.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/link_pacer.h"
#include "platform/terminal/raw_mode.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/start_questions.h"

namespace dravapp {

namespace {

using Clock = std::chrono::steady_clock;

// A wait this long (the hold after a reveal) starts when the caller's screen shows the page.
constexpr Millis kLongWait{1000};
// A line that takes no byte for this long has gone as surely as one that hung up.
constexpr std::chrono::seconds kStalledLine{60};
constexpr std::string_view kDeviceAttributes = "\x1b[c";
// Sizes past this are taken as this: nothing is drawn there, and no size can overflow.
constexpr int kLargestSide = 9999;

std::vector<std::string> SizeMessage(int columns, int rows) {
  return {"dravapp needs a screen of 80x25;", "this one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".",
          "Please make it larger."};
}

bool SameFile(int a, int b) {
  struct stat one{}, other{};
  return fstat(a, &one) == 0 && fstat(b, &other) == 0 && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The handle a drop file names is outside input: only a stream socket with a peer at its other
// end is a caller's line (not a file, a pipe, a listening or a datagram socket).
bool ConnectedStream(int fd) {
  struct stat status{};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t type_size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 && type == SOCK_STREAM &&
         getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0;
}

int Milliseconds(Clock::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(d, Clock::duration::zero())).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

class DoorHost::Session {
 public:
  Session(int in_fd, int out_fd, bool telnet, bool owns_socket, std::optional<int> rows)
      : in_fd_(in_fd), out_fd_(out_fd), owns_socket_(owns_socket), renderer_(AnsiBbsCaps(), ColourDepth::Eight),
        pacer_(true), parser_(KeyDialect::BulletinBoard), start_(Clock::now()) {
    if (telnet) telnet_.emplace();
    if (isatty(in_fd_) && tcgetattr(in_fd_, &tty_mode_) == 0) {
      tty_ = true;
      const termios raw = RawMode(tty_mode_);
      tcsetattr(in_fd_, TCSADRAIN, &raw);
    }
    columns_ = 80;
    rows_ = std::clamp(rows.value_or(25), 1, kLargestSide);
    if (tty_) ReadTtySize();
    renderer_.Resize(rows_, columns_);
    cursor_.start_line = CursorState::kCursorOff;
    ArmCrashRestore();
    if (telnet_) WriteRaw(telnet_->Greeting());
    // The caller's palette asked for first, so that the PC's can be pinned in its place and it
    // given back at the end (SyncTERM answers and takes OSC 4), and which terminal it is (CTerm
    // draws the control codes' glyphs); the first frame waits for none of it.
    Write(pacer_.Wrap(StartQuestions::Before(true) + std::string(kDeviceAttributes), Clock::now()));
    CheckSize();
  }
  ~Session() { GiveBack(); }

  Millis Now() { return std::chrono::duration_cast<Millis>(Clock::now() - start_ - stood_still_); }

  void Present(const TextPage& page, const CursorState& cursor) {
    page_ = page;
    cursor_ = cursor;
    held_ = true;
    Send();
  }

  void WaitUntil(Millis deadline, PcInput& input) {
    Hold(input);
    if (deadline - Now() >= kLongWait) WaitForScreen(input);
    while (Now() < deadline && !input.break_pending) WaitOnce(PcTime(deadline), input);
  }
  void WaitForInput(PcInput& input) {
    Hold(input);
    const std::uint64_t acts = input.acts;
    while (input.acts == acts && !input.break_pending) WaitOnce(std::nullopt, input);
  }
  void WaitForInputUntil(Millis deadline, PcInput& input) {
    Hold(input);
    const std::uint64_t acts = input.acts;
    while (input.acts == acts && !input.break_pending && Now() < deadline) WaitOnce(PcTime(deadline), input);
  }
  void PollInput(PcInput& input) {
    Hold(input);
    WaitOnce(Clock::now(), input);
  }
  void Bell() { Write("\a"); }

  // What the caller types from now on is the board's: the answers still owed are read first,
  // then the line is read no more, and frames are paced by the rate measured.
  void LeaveKeysUnread(PcInput& input) {
    if (!reading_) return;
    while (pacer_.AnswerOwed() && pacer_.Behind(Clock::now()) && !input.break_pending) WaitOnce(pacer_.GiveUpAt(), input);
    pacer_.StopAsking();
    reading_ = false;
  }

  void Finish(const std::string& message) {
    if (held_ && !too_small_) SendFrame();
    Write(Release());
    // From here a hang-up loses nothing, and the board hangs a connected line up as soon as it
    // is closed: ignored before the close, so the door's own exit is never cut short by it.
    door_signals::IgnoreHangUp();
    GiveBack();
    // For the board's log; where stderr is the caller's line (a pty door) it would be written
    // over the closing picture, which stays as it is.
    if (!message.empty() && !SameFile(STDERR_FILENO, out_fd_)) {
      const std::string line = message + "\n";
      [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    }
  }

 private:
  Clock::time_point PcTime(Millis at) const { return start_ + stood_still_ + at; }

  // What gives the caller's terminal back: its palette where the PC's was pinned, the pen
  // reset, the cursor shown.
  std::string Release() {
    return (pin_sent_ ? questions_.PaletteBack() : std::string()) + renderer_.Release() + "\x1b[?25h";
  }

  // What a crash gives back: the same, with the pen reset whatever the renderer last drew (no
  // telnet encoding needed: none of it holds 0xFF).
  void ArmCrashRestore() {
    const std::string restore = (pin_sent_ ? questions_.PaletteBack() : std::string()) + AnsiBbsCaps().sgr0 + AnsiBbsCaps().cnorm;
    crash_restore::Arm(restore, out_fd_, tty_ ? in_fd_ : -1, tty_mode_);
  }

  // The caller's 16 colours told: the PC's set in their place, and the checked entry asked
  // again to see whether they took.
  void PaletteAnswered(const PaletteReport& report) {
    if (questions_.Ended()) return;
    questions_.PaletteAnswered(report.index, report.colour.String());
    if (report.index == 15 && !pin_sent_) {
      pin_sent_ = true;
      ArmCrashRestore();  // the caller's colours go back after a crash too
      const std::string pin = StartQuestions::Pin();
      pacer_.Count(pin.size(), Clock::now());
      Write(pin);
      Write(pacer_.Wrap(StartQuestions::Check(), Clock::now()));
    } else if (pin_sent_ && questions_.Checked()) {
      questions_.End();
    }
  }

  void GiveBack() {
    if (given_back_) return;
    given_back_ = true;
    crash_restore::Disarm();
    if (tty_) tcsetattr(in_fd_, TCSADRAIN, &tty_mode_);
    if (owns_socket_) close(in_fd_);
  }

  // The caller has gone: nothing more is written to the line, and the program ends as a
  // hang-up ends it (what is not saved is lost, as on a terminal).
  [[noreturn]] void CarrierLost() {
    given_back_ = true;
    crash_restore::Disarm();
    if (tty_) tcsetattr(in_fd_, TCSANOW, &tty_mode_);
    door_signals::DieBy(SIGHUP);
  }

  // Bytes for the caller, through telnet where the line speaks it.
  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (telnet_) WriteRaw(telnet_->Encode(bytes));
    else WriteRaw(bytes);
  }

  // Every byte out, or the line is taken as gone: an error (EPIPE, EIO, ECONNRESET), a hang-up
  // signal while it waits to take more, or no byte taken in kStalledLine.
  void WriteRaw(std::string_view bytes) {
    Clock::time_point progress = Clock::now();
    while (!bytes.empty()) {
      const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        progress = Clock::now();
        continue;
      }
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) CarrierLost();
      if (n == 0 || Clock::now() - progress >= kStalledLine) CarrierLost();
      pollfd fds[2] = {{out_fd_, POLLOUT, 0}, {door_signals::WaitFd(), POLLIN, 0}};
      if (poll(fds, 2, Milliseconds(progress + kStalledLine - Clock::now())) < 0 && errno != EINTR) CarrierLost();
      if (fds[1].revents & POLLIN) TakeSignals(nullptr);
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) CarrierLost();
    }
  }

  void Send() {
    if (!held_ || too_small_ || !pacer_.MaySend(Clock::now())) return;
    SendFrame();
  }
  void SendFrame() {
    held_ = false;
    if (!cterm_ && !look_alikes_drawn_)
      look_alikes_drawn_ = std::any_of(page_.cells.begin(), page_.cells.end(),
                                       [](const Cell& cell) { return (cell.ch != 0 && cell.ch < 0x20) || cell.ch == 0x7F; });
    std::string frame = renderer_.Frame(page_, cursor_);
    if (!frame.empty()) Write(pacer_.Wrap(std::move(frame), Clock::now()));
  }

  void ReadTtySize() {
    winsize size{};
    if (ioctl(in_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = std::min<int>(size.ws_col, kLargestSide);
      rows_ = std::min<int>(size.ws_row, kLargestSide);
    }
  }

  // The page needs 80x25: on a smaller screen a message says so, and the PC stands still.
  void CheckSize() {
    too_small_ = columns_ < kColumns || rows_ < kRows;
    renderer_.Resize(rows_, columns_);
    if (too_small_) {
      Write(renderer_.Notice(SizeMessage(columns_, rows_)));
    } else {
      held_ = true;
      Send();
    }
  }

  void Resize(int columns, int rows) {
    if (columns > 0) columns_ = std::min(columns, kLargestSide);
    if (rows > 0) rows_ = std::min(rows, kLargestSide);
    CheckSize();
  }

  // Until the caller's screen shows everything sent, with the PC's clock standing still but for
  // the link's distance, which the next page travels too (a slow line sees a hold whole).
  void WaitForScreen(PcInput& input) {
    Write(pacer_.QueryUnasked(Clock::now()));
    const Clock::time_point since = Clock::now();
    while ((held_ || pacer_.Behind(Clock::now())) && !too_small_ && !input.break_pending) WaitOnce(pacer_.GiveUpAt(), input);
    stood_still_ += std::max(Clock::duration::zero(), Clock::now() - since - pacer_.DistanceInWait());
  }

  // While the screen is too small the PC's clock stops and its keys are dropped; a Ctrl-Break
  // still ends the wait.
  void Hold(PcInput& input) {
    while (too_small_ && !input.break_pending) {
      const Clock::time_point since = Clock::now();
      WaitOnce(std::nullopt, input);
      stood_still_ += Clock::now() - since;
    }
  }

  void TakeSignals(PcInput* input) {
    const door_signals::Arrived arrived = door_signals::Take();
    if (arrived.hang_up) CarrierLost();
    if (arrived.terminate) {
      Write(Release());
      GiveBack();
      door_signals::DieBy(SIGTERM);
    }
    if (arrived.interrupt && input) input->RaiseBreak();
    if (arrived.resize && tty_) {
      const int columns = columns_, rows = rows_;
      ReadTtySize();
      if (columns != columns_ || rows != rows_) CheckSize();
    }
  }

  // One wait: until bytes come, a signal, the escape's or the pacer's time, or `until`.
  void WaitOnce(std::optional<Clock::time_point> until, PcInput& input) {
    std::optional<Clock::time_point> wake = until;
    const auto sooner = [&wake](std::optional<Clock::time_point> at) {
      if (at && (!wake || *at < *wake)) wake = at;
    };
    sooner(pacer_.GiveUpAt());
    if (parser_.Pending()) sooner(escape_deadline_);
    pollfd fds[2] = {{door_signals::WaitFd(), POLLIN, 0}, {in_fd_, static_cast<short>(reading_ ? POLLIN : 0), 0}};
    const int ready = poll(fds, 2, wake ? Milliseconds(*wake - Clock::now()) : -1);
    if (ready < 0 && errno != EINTR) CarrierLost();
    if (ready > 0 && (fds[0].revents & POLLIN)) TakeSignals(&input);
    if (ready > 0 && fds[1].revents != 0) {
      if (!reading_ && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) CarrierLost();
      if (reading_) ReadLine();
    }
    if (parser_.Pending() && Clock::now() >= escape_deadline_) parser_.Timeout(events_);
    Deliver(input);
    Send();
  }

  void ReadLine() {
    char buffer[4096];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) CarrierLost();  // end of file, EIO from a pty whose other side has gone, a reset
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    std::string data;
    if (telnet_) {
      std::string reply;
      telnet_->Decode(bytes, data, reply);
      WriteRaw(reply);
      if (const std::optional<WindowCells> window = telnet_->TakeWindow()) Resize(window->columns, window->rows);
      bytes = data;
    }
    parser_.Feed(bytes, events_);
    if (parser_.Pending()) escape_deadline_ = Clock::now() + parser_.PendingWait(pacer_.AnswerOwed());
  }

  void Deliver(PcInput& input) {
    for (const TerminalEvent& event : events_) {
      if (std::holds_alternative<BreakKey>(event)) {
        input.RaiseBreak();
      } else if (AnswerIf<StatusReport>(event)) {
        pacer_.Answered(Clock::now());
      } else if (const auto* palette = AnswerIf<PaletteReport>(event)) {
        PaletteAnswered(*palette);
      } else if (AnswerIf<CtermAttributes>(event) && !cterm_) {
        // Control codes' glyphs drawn as look-alikes so far are drawn again as their own.
        cterm_ = true;
        renderer_.SetCaps(CtermCaps());
        if (look_alikes_drawn_) {
          renderer_.Invalidate();
          held_ = true;
        }
      } else if (too_small_) {
        continue;
      } else if (const auto* key = std::get_if<KeyStroke>(&event)) {
        input.PushKey(*key);
      } else if (std::holds_alternative<RefusedKey>(event)) {
        input.PushKey(kRefusedKeyStroke);
      }
    }
    events_.clear();
  }

  int in_fd_;
  int out_fd_;
  bool owns_socket_;
  std::optional<TelnetCodec> telnet_;
  bool tty_ = false;
  termios tty_mode_{};
  bool given_back_ = false;
  Renderer renderer_;
  LinkPacer pacer_;
  TerminalInput parser_;
  StartQuestions questions_;
  bool pin_sent_ = false;
  bool cterm_ = false;  // the caller's terminal said it is CTerm
  bool look_alikes_drawn_ = false;
  std::vector<TerminalEvent> events_;
  Clock::time_point start_;
  Clock::duration stood_still_{};
  Clock::time_point escape_deadline_{};
  int columns_ = 80;
  int rows_ = 25;
  bool too_small_ = false;
  bool reading_ = true;
  bool held_ = false;
  TextPage page_;
  CursorState cursor_;
};

std::unique_ptr<DoorHost> DoorHost::Open(const DoorLine& line, std::string& error) {
  int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;
  bool owns = false;
  if (line.kind == DoorLine::Kind::Telnet) {
    if (!ConnectedStream(line.socket)) {
      error = "the drop file's socket handle " + std::to_string(line.socket) + " is not an open socket connected to a caller";
      return nullptr;
    }
    in_fd = out_fd = line.socket;
  } else if (line.kind == DoorLine::Kind::Connect) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    sockaddr_in board{};
    board.sin_family = AF_INET;
    board.sin_port = htons(static_cast<std::uint16_t>(line.port));
    board.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&board), sizeof board) != 0) {
      error = "cannot connect to the board on 127.0.0.1:" + std::to_string(line.port) + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      return nullptr;
    }
    in_fd = out_fd = fd;
    owns = true;
  }
  door_signals::Install();
  crash_restore::Install();
  return std::unique_ptr<DoorHost>(new DoorHost(
      std::make_unique<Session>(in_fd, out_fd, line.kind == DoorLine::Kind::Telnet, owns, line.rows)));
}

DoorHost::DoorHost(std::unique_ptr<Session> session) : session_(std::move(session)) {}
DoorHost::~DoorHost() {
  crash_restore::Uninstall();
  door_signals::Uninstall();
}

void DoorHost::Finish(const std::string& message) { session_->Finish(message); }
Millis DoorHost::Now() { return session_->Now(); }
void DoorHost::Present(const TextPage& page, const CursorState& cursor) { session_->Present(page, cursor); }
void DoorHost::WaitUntil(Millis deadline, PcInput& input) { session_->WaitUntil(deadline, input); }
void DoorHost::WaitForInput(PcInput& input) { session_->WaitForInput(input); }
void DoorHost::WaitForInputUntil(Millis deadline, PcInput& input) { session_->WaitForInputUntil(deadline, input); }
void DoorHost::PollInput(PcInput& input) { session_->PollInput(input); }
void DoorHost::ToneOn(int) { session_->Bell(); }
void DoorHost::LeaveKeysUnread(PcInput& input) { session_->LeaveKeysUnread(input); }

}  // namespace dravapp
