// The terminal host puts its pieces together: the set-up that records its undo, a drawer for
// the page, the input pump over the tty, and the signals that reach them. The keyboard and
// the mouse are read straight from the terminal by the host's own parser.
#include "platform/terminal/terminal_host.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/pc/program_exit.h"
#include "platform/terminal/ambiguous_width.h"
#include "platform/terminal/input_pump.h"
#include "platform/terminal/last_screen.h"
#include "platform/terminal/page_drawer.h"
#include "platform/terminal/pointer.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/start_checks.h"
#include "platform/terminal/terminal_drawer.h"
#include "platform/terminal/terminal_setup.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/window_size.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

namespace {

// A wait this long (the hold after a reveal) starts when the terminal shows the page: over a
// slow link the PC's clock stands still until it does, so the hold is seen whole.
constexpr Millis kLongWait{1000};

// The longest wait, before a refused terminal is given back, for the answers it still owes:
// they would be left for the shell, which would show them at its prompt.
constexpr std::chrono::milliseconds kOwedAnswersWait{1000};

// Why a terminal whose width probe answered so is refused; nothing when it is not.
const char* WidthRefusal(WidthVerdict verdict) {
  switch (verdict) {
    case WidthVerdict::Wide:
      return "this terminal draws East Asian ambiguous-width characters (the blocks and shades of the pictures) "
             "two cells wide; set it to draw them narrow (xterm: without -cjk_width; VTE terminals: Preferences, "
             "Compatibility, Ambiguous-width characters: Narrow)";
    case WidthVerdict::NoUtf8:
      return "this terminal does not decode UTF-8 (the pictures' full block, sent in UTF-8, took a cell for each of "
             "its three bytes); set it to UTF-8 (a UTF-8 locale where it starts, or its own UTF-8 setting), use a "
             "terminal that decodes it, or run the program under luit (luit dravapp) where the terminal's character "
             "set has the pictures' characters; a bulletin-board terminal, which draws code page 437 itself, reaches "
             "the program as a board's door (dravapp --door DROPFILE)";
    case WidthVerdict::Unknown:
    case WidthVerdict::Narrow: return nullptr;
  }
  return nullptr;
}

std::vector<std::string> SizeMessage(TerminalSize size) {
  return {"dravapp needs a terminal of 80x25;",
          "this one is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + ".",
          "Please make it larger."};
}

}  // namespace

// The terminal while the program has it.
class TerminalHost::Session final : private InputLink {
 public:
  Session(std::unique_ptr<TerminalSetup> setup, std::unique_ptr<PageDrawer> drawer, bool mouse,
          std::optional<std::size_t> keypad_mode, bool sgr, std::string note)
      : setup_(std::move(setup)), drawer_(std::move(drawer)), mouse_(mouse), keypad_mode_(keypad_mode), sgr_(sgr),
        note_(std::move(note)),
        pump_(*this, mouse), start_(Clock::now()) {
    cursor_.start_line = CursorState::kCursorOff;  // until the program shows its own
    drawer_->AskAtStart();
    Redraw();
    if (mouse_) mouse_mode_ = setup_->Enter(std::string(kMouseReportingOn), std::string(kMouseReportingOff));
  }
  ~Session() override { setup_->GiveBack(); }

  DisplayKind Display() const {
    return drawer_->Depth() == ColourDepth::Monochrome ? DisplayKind::Monochrome : DisplayKind::Colour;
  }
  bool MousePresent() const { return mouse_; }
  // The PC's time, which stands still with it while the window is too small.
  Millis Elapsed() { return std::chrono::duration_cast<Millis>(pump_.PcNow() - start_ - waited_for_link_); }

  void Present(const TextPage& page, const CursorState& cursor) {
    page_ = page;
    cursor_ = cursor;
    if (!too_small_ && probed_ && !refused_) drawer_->Draw(page_, cursor_);
  }

  void WaitUntil(Millis deadline, PcInput& input) {
    Probe(input);
    if (deadline - Elapsed() >= kLongWait && !too_small_) WaitForScreen(input);
    pump_.WaitUntil(start_ + waited_for_link_ + deadline, input);
  }
  void WaitForInput(PcInput& input) {
    Probe(input);
    pump_.WaitForInput(input);
  }
  void WaitForInputUntil(Millis deadline, PcInput& input) {
    Probe(input);
    pump_.WaitForInputUntil(start_ + waited_for_link_ + deadline, input);
  }
  // A look at the keyboard with nothing typed waits for the answer to a query asked now, so a
  // key pressed while the terminal showed the page counts for that turn however far the
  // terminal is (TerminalDrawer.AskingNowWaitsForAnAnswerToAFreshQuery,
  // InputPump.WaitingForAnAnswerStopsAtAKey).
  void PollInput(PcInput& input) {
    Probe(input);
    const PcInput before = input;
    const auto unchanged = [&] {
      return !too_small_ && !input.break_pending && input.type_ahead.size() == before.type_ahead.size() &&
             input.acts == before.acts && input.pointer_x_px == before.pointer_x_px &&
             input.pointer_y_px == before.pointer_y_px && input.buttons_held == before.buttons_held;
    };
    pump_.Poll(input);
    if (keys_left_ || !input.type_ahead.empty() || !unchanged()) return;
    drawer_->AskNow();
    if (!drawer_->Behind()) return;
    const Clock::time_point since = pump_.PcNow();
    pump_.WaitForAnswers([this] { return drawer_->Behind() && !too_small_; }, input);
    StoodStillSince(since);
    pump_.Poll(input);  // what came before the answer
  }
  void Bell() override { drawer_->Bell(); }

  // Keys typed from now on stay in the tty for the shell, as the PC's keyboard buffer kept them
  // for the next program: the answers still owed are read first, then nothing more is read or
  // asked, the mouse stops reporting (its reports would be left too), the keypad sends the
  // shell's own form of the keys, and Ctrl-C comes as the tty's SIGINT.
  void LeaveKeysUnread(PcInput& input) {
    if (keys_left_) return;
    if (!too_small_) WaitForScreen(input);
    drawer_->StopAsking();
    if (mouse_mode_) setup_->Leave(*mouse_mode_);
    if (keypad_mode_) setup_->Leave(*keypad_mode_);
    pump_.LeaveInputUnread();
    tty::InterruptOnCtrlC();
    keys_left_ = true;
  }

  // A refused terminal is given back once it has answered what it owes, with no last screen:
  // the reason goes to stderr.
  void Finish(const std::string& message) {
    if (refused_) {
      DropOwedAnswers();
      setup_->GiveBack();
      const std::string line = "dravapp: " + message + "\n";
      WriteAll(STDERR_FILENO, line.data(), line.size());
      return;
    }
    const int width = std::min(kColumns, drawer_->Size().columns);
    if (!too_small_) drawer_->Complete();
    const std::optional<std::string> stays = too_small_ ? std::nullopt : drawer_->StaysOnScreen();
    setup_->GiveBack();
    std::string out = stays ? *stays : LastScreenText(page_, width, drawer_->Depth(), sgr_);
    if (!message.empty()) out += message + "\r\n";
    WriteOut(out);
    if (!note_.empty()) {
      const std::string line = "dravapp: " + note_ + "\n";
      WriteAll(STDERR_FILENO, line.data(), line.size());
    }
  }

 private:
  Clock::time_point Now() override { return Clock::now(); }
  // A drawing held back for the link waits for the terminal's answer, or for its time-out.
  Woke Wait(std::optional<Clock::time_point> wake, bool bytes) override {
    const std::optional<Clock::time_point> poll = drawer_->NextPoll();
    if (!poll || (wake && *wake <= *poll)) return tty::Wait(wake, terminal_signals::WaitMask(), bytes);
    const Woke woke = tty::Wait(poll, terminal_signals::WaitMask(), bytes);
    drawer_->Poll();
    return woke;
  }
  // The answer that shows the terminal cannot draw the pictures ends the program at once.
  void Answered(const TerminalAnswer& answer) override {
    drawer_->Answered(answer);
    if (refused_) return;
    if (const char* why = WidthRefusal(drawer_->Width())) {
      refused_ = true;
      throw ProgramExit{ProgramExit::Kind::Refusal, 1, why};
    }
  }
  bool AnswerOwed() override { return drawer_->AnswerOwed(); }

  // The first frame, at the first wait: the start-up questions went just before it, and it
  // waits for none of their answers.
  void Probe(PcInput&) {
    if (probed_) return;
    probed_ = true;
    if (!too_small_) drawer_->Draw(page_, cursor_);
  }

  // The answers still owed (the rest of the start-up questions, the link's queries) read and
  // dropped, as the normal end reads them before it leaves the keys unread: until the terminal
  // has answered for everything sent, or kOwedAnswersWait.
  void DropOwedAnswers() {
    drawer_->AskForAnswer();
    PcInput dropped;
    pump_.WaitWhile([this] { return drawer_->Behind() || drawer_->AnswerOwed(); }, dropped,
                    Clock::now() + kOwedAnswersWait);
  }

  // Until the terminal has shown everything sent, with the PC's clock standing still.
  void WaitForScreen(PcInput& input) {
    drawer_->AskForAnswer();
    if (!drawer_->Behind()) return;
    const Clock::time_point since = pump_.PcNow();
    pump_.WaitWhile([this] { return drawer_->Behind() && !too_small_; }, input);
    StoodStillSince(since);
  }
  // After a wait for the screen that began at `since`: the answer came back the link's
  // distance after the terminal showed the page, and the next page goes that distance too, so
  // only the time the link took beyond it stops the PC's clock (once paced by the rate, the
  // whole wait: it ends as the bytes leave).
  void StoodStillSince(Clock::time_point since) {
    waited_for_link_ += std::max(Clock::duration::zero(), pump_.PcNow() - since - drawer_->DistanceInWait());
  }
  std::optional<std::size_t> Read(char* buffer, std::size_t size) override { return tty::Read(buffer, size); }
  void HangUp() override { GiveBackAndDie(SIGHUP); }
  bool HoldsPc() override { return too_small_; }

  bool TakeSignals(PcInput& input) override {
    const terminal_signals::Arrived arrived = terminal_signals::Take();
    if (arrived.ending != 0) GiveBackAndDie(arrived.ending);
    if (arrived.suspend) Suspend();
    if (arrived.resize) Resize();
    if (arrived.interrupt) input.RaiseBreak();
    return arrived.interrupt;
  }

  // Everything again, after a resize or a suspend: the terminal's contents are unknown.
  void Redraw() {
    const TerminalSize size = drawer_->Size();
    too_small_ = size.rows < kRows || size.columns < kColumns;
    drawer_->Forget();
    if (too_small_) drawer_->ShowMessage(SizeMessage(size));
    else if (probed_) drawer_->Draw(page_, cursor_);
  }

  void Resize() {
    if (const auto size = tty::WindowSize()) drawer_->Resize(*size);
    Redraw();
  }

  void Suspend() {
    setup_->Suspend();
    terminal_signals::StopHere();
    setup_->Resume();
    if (keys_left_) tty::InterruptOnCtrlC();
    Redraw();
  }

  [[noreturn]] void GiveBackAndDie(int signal) {
    setup_->GiveBack();
    terminal_signals::DieBy(signal);
  }

  std::unique_ptr<TerminalSetup> setup_;
  std::unique_ptr<PageDrawer> drawer_;
  bool mouse_;
  std::optional<std::size_t> keypad_mode_;  // in the set-up
  bool sgr_;
  std::string note_;  // for stderr at the end
  InputPump pump_;
  Clock::time_point start_;
  Clock::duration waited_for_link_{};
  TextPage page_;
  CursorState cursor_;
  bool too_small_ = false;
  std::optional<std::size_t> mouse_mode_;  // in the set-up
  bool keys_left_ = false;                 // the terminal's input is left for the shell
  bool refused_ = false;                   // an answer showed the terminal cannot draw the pictures
  bool probed_ = false;
};

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) {
  TerminalChoice choice;
  if (auto refusal = RefusalOf(std::getenv("TERM"), choice)) {
    error = *refusal;
    return nullptr;
  }
  const char* term = choice.term.c_str();
  termios shell_mode{};
  tcgetattr(STDIN_FILENO, &shell_mode);
  auto setup = std::make_unique<TerminalSetup>(shell_mode);
  terminal_signals::Install();
  setup->Hold(terminal_signals::Uninstall);
  // A tty an earlier program left non-blocking (node tools, some editors) would take only part
  // of a frame when its buffer is full: it blocks while the program has it, and is left so again.
  if (const int flags = fcntl(STDOUT_FILENO, F_GETFL); flags >= 0 && (flags & O_NONBLOCK) != 0)
    setup->Enter([flags] { fcntl(STDOUT_FILENO, F_SETFL, flags & ~O_NONBLOCK); },
                 [flags] { fcntl(STDOUT_FILENO, F_SETFL, flags); }, std::string());
  const WindowPlace place = PlaceFromEnvironment();
  std::unique_ptr<PageDrawer> drawer = OpenTerminalDrawer(*setup, term, place, error);
  if (!drawer) return nullptr;
  if (const auto grown = GrowWindow(*setup, place)) drawer->Resize(*grown);
  const bool mouse = ReportsMouse(term, !terminfo::String("kmous").empty(), place.inside_screen);
  const bool sgr = !terminfo::String("sgr0").empty();
  // xterm and mlterm send Alt+key as ESC and the key only with metaSendsEscape; their default
  // turns Alt+D into "ä". Their own setting is saved and put back (XTSAVE, XTRESTORE).
  if (IsXtermKin(term) || std::string_view(term).starts_with("mlterm"))
    setup->Enter("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r");
  // The keys in the form terminfo names them (kich1, kdch1, the arrows): many terminals send
  // them so only in keypad transmit mode (st sends ESC [ 4 h for Insert without it).
  std::optional<std::size_t> keypad_mode;
  if (const std::string smkx = terminfo::String("smkx"); !smkx.empty())
    keypad_mode = setup->Enter(smkx, terminfo::String("rmkx"));
  return std::unique_ptr<TerminalHost>(new TerminalHost(
      std::make_unique<Session>(std::move(setup), std::move(drawer), mouse, keypad_mode, sgr, std::move(choice.note))));
}

TerminalHost::TerminalHost(std::unique_ptr<Session> session) : session_(std::move(session)) {}
TerminalHost::~TerminalHost() = default;

void TerminalHost::Finish(const std::string& message) { session_->Finish(message); }
DisplayKind TerminalHost::Display() const { return session_->Display(); }
bool TerminalHost::MousePresent() const { return session_->MousePresent(); }
Millis TerminalHost::Now() { return session_->Elapsed(); }
void TerminalHost::Present(const TextPage& page, const CursorState& cursor) { session_->Present(page, cursor); }
void TerminalHost::WaitUntil(Millis deadline, PcInput& input) { session_->WaitUntil(deadline, input); }
void TerminalHost::WaitForInput(PcInput& input) { session_->WaitForInput(input); }
void TerminalHost::WaitForInputUntil(Millis deadline, PcInput& input) { session_->WaitForInputUntil(deadline, input); }
void TerminalHost::PollInput(PcInput& input) { session_->PollInput(input); }
void TerminalHost::ToneOn(int) { session_->Bell(); }
void TerminalHost::ToneOff() {}
void TerminalHost::LeaveKeysUnread(PcInput& input) { session_->LeaveKeysUnread(input); }

}  // namespace dravapp
