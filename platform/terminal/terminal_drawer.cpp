// The renderer's frames written to the terminal, one write each, held back while the link has
// not taken the last one.
#include "platform/terminal/terminal_drawer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <termios.h>
#include <unistd.h>

#include "platform/terminal/colours.h"
#include "platform/terminal/link_pacer.h"
#include "platform/terminal/ambiguous_width.h"
#include "platform/terminal/input_pump.h"
#include "platform/terminal/start_questions.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/window_size.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

namespace {

constexpr std::string_view kSynchronizedOn = "\x1b[?2026h";
constexpr std::string_view kSynchronizedOff = "\x1b[?2026l";
// The query a terminal that reports the cursor but not its status is paced with: the cursor
// reported from row 2 (from row 1 the report would read as a key), then put back as it was.
constexpr std::string_view kCursorQuery = "\x1b" "7\x1b[2;1H\x1b[6n\x1b" "8";

// The user's own cursor style back: the one the terminal reported, or DECSCUSR 0 (the
// terminal's default) where it did not; not terminfo's Se, which on xterm is a steady block
// whatever the user had.
std::string CursorShapeBack(const TerminalCaps& caps, std::optional<int> shape) {
  return caps.Ss.empty() ? caps.Se : Expand(caps.Ss, shape.value_or(0));
}

class TerminalDrawer final : public TerminalDrawing {
 public:
  TerminalDrawer(TerminalSetup& setup, TerminalCaps caps, ColourDepth depth, TerminalSize size, DrawerLink link)
      : setup_(setup), caps_(caps), renderer_(std::move(caps), depth), depth_(depth), drawn_depth_(depth), size_(size),
        link_(std::move(link)), pacer_(caps_.ansi_sgr) {
    renderer_.Resize(size.rows, size.columns);
    release_step_ = setup_.Enter([] {}, [this] { link_.write(Release()); }, CrashRelease());
  }
  // The set-up's step that gives the renderer's modes back points at this drawer: it is taken
  // now, where the drawer goes first (a refusal after the drawer was made).
  ~TerminalDrawer() override {
    if (release_step_) setup_.Leave(*release_step_);
  }
  TerminalDrawer(const TerminalDrawer&) = delete;
  TerminalDrawer& operator=(const TerminalDrawer&) = delete;

  std::string Release() override {
    std::string out = renderer_.Release() + caps_.cnorm;
    if (questions_.Synchronized()) out += kSynchronizedOff;
    return out + CursorShapeBack(caps_, questions_.CursorShape());
  }
  std::string CrashRelease() const override {
    return (caps_.csr.empty() ? std::string() : std::string("\x1b[r")) + caps_.sgr0 + std::string(kSynchronizedOff) +
           caps_.cnorm + CursorShapeBack(caps_, questions_.CursorShape());
  }

  ColourDepth Depth() const override { return depth_; }
  TerminalSize Size() const override { return size_; }
  void Resize(TerminalSize size) override {
    size_ = size;
    renderer_.Resize(size.rows, size.columns);
  }
  void Forget() override { renderer_.Invalidate(); }

  void Draw(const TextPage& page, const CursorState& cursor) override {
    page_ = page;
    cursor_ = cursor;
    held_ = true;
    Poll();
  }

  void ShowMessage(std::span<const std::string> lines) override {
    held_ = false;
    link_.write(renderer_.Notice(std::vector<std::string>(lines.begin(), lines.end())));
  }

  void Bell() override { link_.write(caps_.bel.empty() ? std::string("\a") : caps_.bel); }

  void Answered(const TerminalAnswer& answer) override {
    if (std::holds_alternative<StatusReport>(answer)) LinkAnswered();
    if (const auto* palette = std::get_if<PaletteReport>(&answer)) PaletteAnswered(palette->index, palette->colour.String());
    if (const auto* cursor = std::get_if<CursorReport>(&answer)) CursorAnswered(cursor->row, cursor->column);
    if (const auto* shape = std::get_if<CursorShapeReport>(&answer)) questions_.CursorShapeAnswered(shape->shape);
    if (const auto* mode = std::get_if<ModeReport>(&answer)) questions_.ModeAnswered(mode->mode, mode->state);
  }
  WidthVerdict Width() const override { return width_; }

  void LinkAnswered() {
    ++status_answers_;
    pacer_.Answered(link_.now());
    // The second status answer follows the last start-up question's, unless the pin went out
    // after them: then the checked entry's answer is the last.
    if (status_answers_ == 2 && !questions_.Ended() && !palette_step_) EndQuestions();
    Poll();
  }
  bool AnswerOwed() const override { return (asked_ && !questions_.Ended()) || pacer_.AnswerOwed(); }
  Clock::duration DistanceInWait() const override { return pacer_.DistanceInWait(); }

  // All in one burst, each question counted on the link: the width probe and a status query
  // whose answer soon tells the link's distance; the user's palette; the cursor's style,
  // synchronized output and a status query after them. The first frame follows at once, in
  // the 16 colours; the PC's are pinned in their place as soon as the user's have been told
  // (PinPalette), and the terminal's own depth comes back if the pin did not take.
  void AskAtStart() override {
    asked_ = true;
    asked_at_ = link_.now();
    link_.write(pacer_.Wrap(std::string(AmbiguousWidthProbe()), asked_at_));
    if (!caps_.ansi_sgr) return;
    const bool palette = depth_ != ColourDepth::Monochrome;
    const std::string before = StartQuestions::Before(palette);
    pacer_.Count(before.size(), asked_at_);
    link_.write(before);
    if (palette) SetDrawnDepth(ColourDepth::Sixteen);
    link_.write(pacer_.Wrap(StartQuestions::After(), asked_at_));
  }
  void PaletteAnswered(int index, const std::string& colour) {
    questions_.PaletteAnswered(index, colour);
    if (questions_.Ended()) return;
    if (index == 15 && !palette_step_) PinPalette();
    else if (palette_step_ && questions_.Checked()) EndQuestions();
  }
  void CursorAnswered(int row, int column) {
    if (width_ == WidthVerdict::Unknown && IsAmbiguousWidthAnswer(row)) {
      width_ = VerdictOf(row, column);
    } else if (pacer_.Query() == kCursorQuery) {
      pacer_.Answered(link_.now());
      Poll();
    }
  }

  void Poll() override {
    const Clock::time_point now = link_.now();
    if (asked_ && !questions_.Ended() && now >= QuestionsEndAt()) EndQuestions();
    const bool may_send = pacer_.MaySend(now);  // also forgets a passed estimate
    if (held_ && may_send) Send();
  }
  void Complete() override {
    if (held_) Send();
  }
  void AskForAnswer() override {
    Poll();
    link_.write(pacer_.QueryUnasked(link_.now()));
  }
  void AskNow() override {
    Poll();
    link_.write(pacer_.QueryNow(link_.now()));
  }
  bool Behind() override { return held_ || pacer_.Behind(link_.now()); }
  void StopAsking() override {
    pacer_.StopAsking();
    Poll();
  }
  std::optional<Clock::time_point> NextPoll() const override {
    std::optional<Clock::time_point> next = pacer_.GiveUpAt();
    if (asked_ && !questions_.Ended() && (!next || QuestionsEndAt() < *next)) next = QuestionsEndAt();
    return next;
  }

  std::optional<std::string> StaysOnScreen() const override {
    if (!caps_.smcup.empty()) return std::nullopt;
    return Expand(caps_.cup, std::min(kRows, size_.rows) - 1, 0) + "\r\n";
  }

 private:
  // A terminal that has not answered a status query in the start-up wait gets no more time
  // for the questions; one that has, as long as for any answer.
  Clock::time_point QuestionsEndAt() const {
    return asked_at_ + (status_answers_ == 0 ? Clock::duration(LinkPacer::kFirstAnswerWait)
                                             : Clock::duration(LinkPacer::kAnswerWait));
  }

  // The PC's 16 colours set once the user's are known, with the set-up step that gives the
  // user's back; the checked entry asked again after them tells whether they took.
  void PinPalette() {
    const Clock::time_point now = link_.now();
    const std::string pin = StartQuestions::Pin();
    const auto write = link_.write;
    const auto back = palette_back_;
    *back = questions_.PaletteBack();
    pacer_.Count(pin.size(), now);
    palette_step_ = setup_.Enter([write, pin] { write(pin); }, [write, back] { write(*back); }, *back);
    link_.write(pacer_.Wrap(StartQuestions::Check(), now));
  }

  void EndQuestions() {
    questions_.End();
    if (questions_.Has256() && (depth_ == ColourDepth::Eight || depth_ == ColourDepth::Sixteen))
      depth_ = ColourDepth::Palette256;
    if (palette_step_) {
      *palette_back_ = questions_.PaletteBack();
      setup_.SetCrashBytes(*palette_step_, *palette_back_);
    }
    if (!palette_step_ || !questions_.Pinned()) SetDrawnDepth(depth_);
    if (release_step_) setup_.SetCrashBytes(*release_step_, CrashRelease());
    // It reported the cursor but never its status (st): paced by cursor reports from now on.
    if (status_answers_ == 0 && width_ != WidthVerdict::Unknown && caps_.ansi_sgr) pacer_.AskWith(std::string(kCursorQuery));
  }

  // Draws in `depth` from the next frame on, all of the page again when it changes.
  void SetDrawnDepth(ColourDepth depth) {
    if (depth == drawn_depth_) return;
    drawn_depth_ = depth;
    renderer_.SetDepth(depth);
    if (drew_) held_ = true;
  }

  void Send() {
    held_ = false;
    drew_ = true;
    std::string frame = renderer_.Frame(page_, cursor_);
    if (frame.empty()) return;
    if (questions_.Synchronized() && frame.size() >= StartQuestions::kSynchronizedFrom_bytes)
      frame = std::string(kSynchronizedOn) + frame + std::string(kSynchronizedOff);
    link_.write(pacer_.Wrap(std::move(frame), link_.now()));
  }

  TerminalSetup& setup_;
  TerminalCaps caps_;
  Renderer renderer_;
  ColourDepth depth_;        // without the pinned palette, as the last screen shows it
  ColourDepth drawn_depth_;  // the renderer's
  TerminalSize size_;
  DrawerLink link_;
  StartQuestions questions_;
  bool asked_ = false;
  Clock::time_point asked_at_{};
  int status_answers_ = 0;
  WidthVerdict width_ = WidthVerdict::Unknown;
  std::optional<std::size_t> palette_step_;  // in the set-up
  std::shared_ptr<std::string> palette_back_ = std::make_shared<std::string>();
  std::optional<std::size_t> release_step_;
  LinkPacer pacer_;
  TextPage page_;
  CursorState cursor_;
  bool held_ = false;  // the latest page has not been sent
  bool drew_ = false;
};

// The tty as the program needs it: bytes as they are typed, no echo, no signals from keys
// (Ctrl-C is read as Ctrl-Break), no translation of CR or of line feeds on output.
termios RawMode(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag = (mode.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

std::unique_ptr<PageDrawer> OpenTerminalDrawer(TerminalSetup& setup, const char* term, std::string& error) {
  std::function<void()> release;
  if (!LoadTerminfo(term, STDOUT_FILENO, release)) {
    error = std::string("the terminal type '") + term + "' (TERM) cannot be used";
    return nullptr;
  }
  setup.Hold(std::move(release));
  TerminalCaps caps = TerminalCaps::FromTerminfo();
  const WindowPlace place = PlaceFromEnvironment();
  caps.repeats = RepeatsInside(place.inside_tmux, place.inside_screen);
  const TerminalSize size = tty::WindowSize().value_or(TerminalSize{
      caps.entry_columns > 0 ? caps.entry_columns : kColumns, caps.entry_rows > 0 ? caps.entry_rows : kRows});

  termios shell{};
  tcgetattr(STDIN_FILENO, &shell);
  const termios raw = RawMode(shell);
  setup.Enter([raw] { tcsetattr(STDIN_FILENO, TCSADRAIN, &raw); }, [shell] { tcsetattr(STDIN_FILENO, TCSADRAIN, &shell); },
              std::string());
  if (!caps.smcup.empty()) setup.Enter(caps.smcup, caps.rmcup);

  const char* no_color = std::getenv("NO_COLOR");
  const ColourDepth depth =
      no_color && *no_color ? ColourDepth::Monochrome : ChooseDepth(caps.colours, caps.pairs, false, caps.rgb);
  return MakeTerminalDrawer(setup, std::move(caps), depth, size,
                            DrawerLink{[](const std::string& bytes) { WriteOut(bytes); }, [] { return InputLink::Clock::now(); }});
}

std::unique_ptr<TerminalDrawing> MakeTerminalDrawer(TerminalSetup& setup, TerminalCaps caps, ColourDepth depth,
                                                   TerminalSize size, DrawerLink link) {
  return std::make_unique<TerminalDrawer>(setup, std::move(caps), depth, size, std::move(link));
}

}  // namespace dravapp
