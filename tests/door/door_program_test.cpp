// The whole door, the built program, as a board starts it: on a telnet socket handed over by
// DOOR32.SYS line 2 and on a pty (stdio), with a played SyncTERM on the other side. Screens are
// held to the program's own pages on the virtual host, files to the virtual host's files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/played_syncterm.h"
#include "platform/door/telnet.h"
#include "platform/virtual/virtual_host.h"
#include "support/case_name.h"
#include "support/scratch_folder.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;
using testing::PlayedSyncterm;
using Clock = std::chrono::steady_clock;

constexpr int kSocketInChild = 5;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out += static_cast<char>(b);
  return out;
}

std::string Naws(int columns, int rows) {
  std::string out = Bytes({255, 250, 31});
  for (const int v : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
    out += static_cast<char>(v);
    if (v == 255) out += static_cast<char>(v);
  }
  return out + Bytes({255, 240});
}

// SyncTERM at connect: WILL SGA, DO SGA, WILL BINARY, DO BINARY, DO ECHO; NAWS when asked.
const std::string kSynctermGreeting = Bytes({255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0, 255, 253, 1, 255, 251, 31});

std::vector<std::string> Door32(int handle, int minutes) {
  return {"2", std::to_string(handle), "115200", "Test BBS", "1", "Test Caller", "tester", "100", std::to_string(minutes), "1", "1"};
}

// The caller's line as the board hands it over: a telnet socket (DOOR32.SYS line 2), a pty
// (stdio), a connection the door makes to the board's port (--door-connect), or a port where
// nothing listens.
enum class Line { Telnet, Pty, Connect, ConnectNowhere };

// The door running, the test at the caller's end of its line.
class DoorRun {
 public:
  DoorRun(Line line, const fs::path& folder, const std::vector<std::string>& drop, std::vector<std::string> extra = {})
      : line_(line) {
    const fs::path drop_path = folder.parent_path() / "door32.sys";
    std::ofstream out(drop_path, std::ios::binary);
    for (const std::string& l : drop) out << l << "\r\n";
    out.close();
    stderr_path_ = folder.parent_path() / "stderr.txt";
    std::vector<std::string> args = {DRAVAPP_BINARY, "--door", drop_path.string(), "--folder", folder.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (line == Line::Telnet) {
      int pair[2];
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
      pid_ = fork();
      if (pid_ == 0) {
        dup2(pair[1], kSocketInChild);
        fcntl(kSocketInChild, F_SETFD, 0);  // dup2 onto itself leaves close-on-exec set
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        Exec(args);
      }
      close(pair[1]);
      fd_ = pair[0];
      Send(kSynctermGreeting);
      Send(Naws(80, 25));
    } else if (line == Line::Connect || line == Line::ConnectNowhere) {
      const int listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
      listen(listener, 1);
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
      args.push_back("--door-connect");
      args.push_back(std::to_string(ntohs(address.sin_port)));
      if (line == Line::ConnectNowhere) close(listener);
      pid_ = fork();
      if (pid_ == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        Exec(args);
      }
      if (line == Line::Connect) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 20'000) > 0) fd_ = accept(listener, nullptr, nullptr);
        close(listener);
      } else {
        closed_ = true;
      }
    } else {
      winsize size{25, 80, 0, 0};
      pid_ = forkpty(&fd_, nullptr, nullptr, &size);
      if (pid_ == 0) Exec(args);
    }
  }
  ~DoorRun() {
    if (!exited_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // Plays the caller's end until `done` holds (checked after each read), the door has ended
  // and said all, or the limit passes. Returns `done()`.
  bool Until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > give_up || (exited_ && closed_)) return done();
      Pump(std::chrono::milliseconds(50));
    }
    return true;
  }
  bool Shows(const TextPage& page) {
    return Until([&] { return Matches(page); });
  }
  bool Ends() { return Until([this] { return exited_ && closed_; }); }

  // The caller's keys, as SyncTERM sends them.
  void Send(std::string_view bytes) { [[maybe_unused]] const ssize_t n = write(fd_, bytes.data(), bytes.size()); }
  // Typed keys: over telnet a 0xFF goes doubled.
  void Keys(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
      out += c;
      if (line_ == Line::Telnet && static_cast<unsigned char>(c) == 0xFF) out += c;
    }
    Send(out);
  }

  // Whether the screen shows `page`: every glyph in its look, every blank in its background.
  bool Matches(const TextPage& page, std::string* why = nullptr) const {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell want = page.At(column, row);
        const Cell& got = screen.At(column, row);
        const auto blank = [](const Cell& cell) {
          return cell.ch == ' ' || cell.ch == 0 || ForegroundOf(cell.attr) == BackgroundOf(cell.attr);
        };
        const bool same = blank(want) ? blank(got) && BackgroundOf(got.attr) == BackgroundOf(want.attr)
                                      : got.ch == want.ch && got.attr == want.attr;
        if (!same) {
          if (why) *why = "cell " + std::to_string(column) + "," + std::to_string(row);
          return false;
        }
      }
    }
    return true;
  }
  std::string Why(const TextPage& page) const {
    std::string why;
    Matches(page, &why);
    return why + " differs; the caller's screen:\n" + screen.Text();
  }

  void HangUp(int signal) { kill(pid_, signal); }
  void ShutWrite() { shutdown(fd_, SHUT_WR); }
  void CloseLine() {
    close(fd_);
    fd_ = -1;
    closed_ = true;
  }
  void Mark() { since_mark_ = 0; }
  std::size_t BytesSinceMark() const { return since_mark_; }
  bool EndedBy(int signal) const { return exited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }
  int ExitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  std::string Stderr() const { return testing::ReadFileBytes(stderr_path_); }
  std::size_t BytesSeen() const { return seen_; }
  bool LineClosed() const { return closed_; }

  PlayedSyncterm screen;

 private:
  [[noreturn]] void Exec(const std::vector<std::string>& args) {
    const int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }

  void Pump(std::chrono::milliseconds wait) {
    if (!exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
      }
    }
    if (closed_) {
      usleep(static_cast<useconds_t>(wait.count() * 1000));
      return;
    }
    pollfd fds{fd_, POLLIN, 0};
    if (poll(&fds, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[8192];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return;
    }
    seen_ += static_cast<std::size_t>(n);
    since_mark_ += static_cast<std::size_t>(n);
    std::string data(buffer, static_cast<std::size_t>(n));
    if (line_ == Line::Telnet) {
      std::string decoded, ignored;
      telnet_.Decode(data, decoded, ignored);
      data = decoded;
    }
    std::string answers;
    screen.Take(data, answers);
    if (!answers.empty()) Send(answers);
  }

  Line line_;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool exited_ = false;
  bool closed_ = false;
  int status_ = 0;
  std::size_t seen_ = 0;
  std::size_t since_mark_ = 0;
  fs::path stderr_path_;
  TelnetCodec telnet_;
};

// The page the program shows once `keys` are typed and it waits for more, on the virtual host.
TextPage PageAfter(const std::function<void(VirtualHost&)>& keys) {
  const testing::ScratchFolder folder("dravapp-door-virtual");
  VirtualHost host;
  keys(host);
  testing::RunVirtual(host);
  return host.Frames().back().page;
}

std::vector<std::string> ApplicationFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".APP") names.push_back(entry.path().filename().string());
  return names;
}

class Door : public ::testing::Test {
 protected:
  Door() { fs::create_directories(inbox_); }
  const testing::ScratchFolder scratch_{"dravapp-door"};
  const fs::path inbox_ = scratch_.Path() / "inbox";
  const TextPage menu_ = PageAfter([](VirtualHost&) {});
  const TextPage closing_ = PageAfter([](VirtualHost& host) { host.Press(keys::Escape); });
};

// The fourteen answers of an ansi artist, the handle edited with SyncTERM's keys: Ctrl-Y
// empties the field, Home, Delete (DEL) and End (ESC [ K) as SyncTERM sends them.
const std::string kHandleBytes = "junk\x19h\x82ndXle\x1b[H\x1b[Kx\r";
void HandleKeys(VirtualHost& host) {
  host.Type("junk").Press(keys::CtrlY).Type("h\x82ndXle").Press(keys::Home).Press(keys::End).Type("x").Press(keys::Enter);
}
const std::vector<std::string> kOtherAnswers = {"first", "years", "past", "present", "editor", "fav",
                                                "dt",    "sc",    "third", "acid",  "ice",    "cia", "mail@bbs"};

TEST_F(Door, ACallerOverTelnetFillsAFormAndTheFileIsAsFromATerminal) {
  // The file as the virtual host writes it for the same keys.
  std::string expected;
  {
    const testing::ScratchFolder folder("dravapp-door-reference");
    VirtualHost host;
    host.Press(keys::Enter);
    HandleKeys(host);
    for (const std::string& answer : kOtherAnswers) host.Type(answer).Press(keys::Enter);
    host.Press(keys::Char(' ')).Press(keys::Escape);
    ASSERT_EQ(testing::RunVirtual(host).result.exit_code, 0);
    const std::vector<std::string> files = ApplicationFiles(folder.Path());
    ASSERT_EQ(files.size(), 1u);
    expected = testing::ReadFileBytes(folder.Path() / files.front());
  }
  const TextPage form = PageAfter([](VirtualHost& host) { host.Press(keys::Enter); });

  DoorRun door(Line::Telnet, inbox_, Door32(kSocketInChild, 546));
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  door.Keys("\r");
  ASSERT_TRUE(door.Shows(form)) << door.Why(form);
  door.Keys(kHandleBytes);
  for (const std::string& answer : kOtherAnswers) door.Keys(answer + "\r");
  ASSERT_TRUE(door.Until([&] { return !ApplicationFiles(inbox_).empty(); })) << door.screen.Text();
  door.Keys(" ");
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  EXPECT_EQ(door.screen.Palette(3), "rgb:aa/55/00") << "the PC's brown pinned in the caller's palette";
  door.Keys("\x1b");
  ASSERT_TRUE(door.Shows(closing_)) << door.Why(closing_);
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 0) << door.Stderr();

  const std::vector<std::string> files = ApplicationFiles(inbox_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(testing::ReadFileBytes(inbox_ / files.front()), expected);
  // The closing picture stays, with nothing printed after it and the pen reset; nothing on the
  // way scrolled the screen or was a control code SyncTERM would drop.
  EXPECT_TRUE(door.Matches(closing_)) << door.Why(closing_);
  EXPECT_EQ(door.screen.Scrolls(), 0);
  EXPECT_EQ(door.screen.StrayControls(), 0);
  EXPECT_EQ(door.screen.UnknownSgr(), 0);
  EXPECT_EQ(door.screen.Attribute(), 0x07);
  EXPECT_TRUE(door.screen.CursorVisible());
  for (std::size_t entry = 0; entry < 16; ++entry)
    EXPECT_EQ(door.screen.Palette(entry), PlayedSyncterm::kOwnPalette(entry)) << "the caller's palette given back, entry " << entry;
}

TEST_F(Door, OnAPtyAsStdioTheMenuAndTheClosingScreenAreTheProgramsOwn) {
  DoorRun door(Line::Pty, inbox_, Door32(-1, 546));
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  door.Keys("\x1b");
  ASSERT_TRUE(door.Shows(closing_)) << door.Why(closing_);
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 0) << door.Stderr();
  EXPECT_TRUE(door.Matches(closing_)) << door.Why(closing_);
  EXPECT_EQ(door.screen.Scrolls(), 0);
}

// ENiGMA½ takes the line back as soon as the door closes the connection, with a SIGHUP that may
// come while the door still exits: that is no hang-up of the caller's any more.
TEST_F(Door, ConnectedToTheBoardsPortItDrawsWithoutTelnetAndEndsWhateverComesAfter) {
  DoorRun door(Line::Connect, inbox_, Door32(-1, 546));
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  door.Keys("\x1b");
  ASSERT_TRUE(door.Shows(closing_)) << door.Why(closing_);
  ASSERT_TRUE(door.Until([&] { return door.LineClosed(); }));
  door.HangUp(SIGHUP);
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 0) << door.Stderr();
  EXPECT_EQ(door.screen.Scrolls(), 0);
}

TEST_F(Door, ABoardThatDoesNotAnswerOnThePortIsOneLineAndExitStatus1) {
  DoorRun door(Line::ConnectNowhere, inbox_, Door32(-1, 546));
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 1);
  EXPECT_NE(door.Stderr().find("cannot connect to the board on 127.0.0.1:"), std::string::npos) << door.Stderr();
}

// A board ends a door it gives up on with SIGTERM (after SIGHUP, or alone): the caller's
// terminal is given back (its palette, the pen, the cursor) before the door dies by it.
TEST_F(Door, SigtermGivesTheCallersTerminalBackAndEndsTheDoor) {
  DoorRun door(Line::Telnet, inbox_, Door32(kSocketInChild, 546));
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  ASSERT_NE(door.screen.Palette(3), PlayedSyncterm::kOwnPalette(3));
  door.HangUp(SIGTERM);
  ASSERT_TRUE(door.Ends());
  EXPECT_TRUE(door.EndedBy(SIGTERM));
  EXPECT_EQ(door.screen.Attribute(), 0x07);
  EXPECT_TRUE(door.screen.CursorVisible());
  for (std::size_t entry = 0; entry < 16; ++entry) EXPECT_EQ(door.screen.Palette(entry), PlayedSyncterm::kOwnPalette(entry));
}

TEST_F(Door, ClosesAsTheIdleTimeoutDoesAMinuteBeforeTheCallersTimeRunsOut) {
  DoorRun door(Line::Telnet, inbox_, Door32(kSocketInChild, 1));
  ASSERT_TRUE(door.Shows(closing_)) << door.Why(closing_);
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_NE(door.Stderr().find("time on the board"), std::string::npos) << door.Stderr();
}

TEST_F(Door, AScreenTooSmallIsToldAndAnyLargerOneShowsThePage) {
  DoorRun door(Line::Telnet, inbox_, Door32(kSocketInChild, 546));
  door.Send(Naws(40, 20));
  ASSERT_TRUE(door.Until([&] {
    std::string row;
    for (int column = 1; column <= 32; ++column) row += static_cast<char>(door.screen.At(column, 1).ch);
    return row == "dravapp needs a screen of 80x25;";
  })) << door.screen.Text();
  // A size of nothing known leaves the size as it was; one far too large is drawn into (the
  // page at its top left); the true one shows the page again, whole.
  door.Send(Naws(0, 0));
  door.Send(Naws(65535, 65535));
  door.Send(Naws(80, 25));
  ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
  door.Keys("\x1b");
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 0);
}

TEST_F(Door, AMalformedDropFileEndsWithOneLineAndNothingDrawn) {
  DoorRun door(Line::Telnet, inbox_, {"2", "5", "115200"});
  ASSERT_TRUE(door.Ends());
  EXPECT_EQ(door.ExitCode(), 1);
  EXPECT_EQ(door.BytesSeen(), 0u);
  const std::string said = door.Stderr();
  EXPECT_NE(said.find("has 3 lines"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// Carrier loss, as a board or a caller brings it: the door ends at once by SIGHUP, writes
// nothing more to the line, and saves nothing of a form left part way.
struct LossCase {
  const char* name;
  Line line;
  enum { SigHup, EndOfFile, ClosedPty, ClosedMidReveal } how;
};

class CarrierLoss : public Door, public ::testing::WithParamInterface<LossCase> {};

TEST_P(CarrierLoss, EndsTheDoorAtOnceWithoutWritingToTheDeadLine) {
  const LossCase& c = GetParam();
  DoorRun door(c.line, inbox_, Door32(c.line == Line::Telnet ? kSocketInChild : -1, 546));
  if (c.how == LossCase::ClosedMidReveal) {
    ASSERT_TRUE(door.Until([&] { return door.BytesSeen() > 0; }));
    door.CloseLine();
  } else {
    const TextPage second_field = PageAfter([](VirtualHost& host) { host.Press(keys::Enter).Type("half").Press(keys::Enter); });
    ASSERT_TRUE(door.Shows(menu_)) << door.Why(menu_);
    door.Keys("\r");
    door.Keys("half\r");  // the handle of a form never finished
    ASSERT_TRUE(door.Shows(second_field)) << door.Why(second_field);
    door.Mark();
    switch (c.how) {
      case LossCase::SigHup: door.HangUp(SIGHUP); break;
      case LossCase::EndOfFile: door.ShutWrite(); break;
      case LossCase::ClosedPty: door.CloseLine(); break;
      case LossCase::ClosedMidReveal: break;
    }
  }
  ASSERT_TRUE(door.Ends());
  EXPECT_TRUE(door.EndedBy(SIGHUP)) << door.ExitCode() << " " << door.Stderr();
  if (c.how == LossCase::SigHup || c.how == LossCase::EndOfFile) {
    EXPECT_EQ(door.BytesSinceMark(), 0u);
  }
  EXPECT_TRUE(ApplicationFiles(inbox_).empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, CarrierLoss,
                         ::testing::Values(LossCase{"SIGHUP on telnet", Line::Telnet, LossCase::SigHup},
                                           LossCase{"SIGHUP on a pty", Line::Pty, LossCase::SigHup},
                                           LossCase{"end of file on telnet", Line::Telnet, LossCase::EndOfFile},
                                           LossCase{"EIO from a closed pty", Line::Pty, LossCase::ClosedPty},
                                           LossCase{"EPIPE from a socket closed mid reveal", Line::Telnet,
                                                    LossCase::ClosedMidReveal}),
                         testing::CaseName{});

}  // namespace
}  // namespace dravapp
