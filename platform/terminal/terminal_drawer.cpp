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
#include "platform/terminal/raw_mode.h"
#include "platform/terminal/start_conversation.h"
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
      : setup_(setup), caps_(caps), renderer_(std::move(caps), depth), drawn_depth_(depth), size_(size),
        link_(std::move(link)), conversation_(caps_.ecma48, depth), pacer_(caps_.ecma48) {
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
    if (conversation_.Synchronized()) out += kSynchronizedOff;
    return out + CursorShapeBack(caps_, conversation_.CursorShape());
  }
  std::string CrashRelease() const override {
    return (caps_.csr.empty() ? std::string() : std::string("\x1b[r")) + caps_.sgr0 + std::string(kSynchronizedOff) +
           caps_.cnorm + CursorShapeBack(caps_, conversation_.CursorShape());
  }

  ColourDepth Depth() const override { return conversation_.Depth(); }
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

  // A status answer is the pacer's, and counted by the conversation; a cursor report is the
  // width probe's or, where the link is paced by them, the pacer's.
  void Answered(const TerminalAnswer& answer) override {
    const bool asked_at_start = conversation_.Answered(answer);
    if (std::holds_alternative<StatusReport>(answer) ||
        (!asked_at_start && std::holds_alternative<CursorReport>(answer) && pacer_.Query() == kCursorQuery))
      pacer_.Answered(link_.now());
    Consult();
    Poll();
  }
  WidthVerdict Width() const override { return conversation_.Width(); }
  bool AnswerOwed() const override { return conversation_.Going() || pacer_.AnswerOwed(); }
  Clock::duration DistanceInWait() const override { return pacer_.DistanceInWait(); }

  void AskAtStart() override {
    conversation_.Start(link_.now());
    Consult();
  }

  void Poll() override {
    const Clock::time_point now = link_.now();
    conversation_.Tick(now);
    Consult();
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
    const std::optional<Clock::time_point> ends = conversation_.EndsAt();
    if (ends && (!next || *ends < *next)) next = ends;
    return next;
  }

  std::optional<std::string> StaysOnScreen() const override {
    if (!caps_.smcup.empty()) return std::nullopt;
    return Expand(caps_.cup, std::min(kRows, size_.rows) - 1, 0) + "\r\n";
  }

 private:
  // Does what the conversation says: sends its bytes, pins the palette in the set-up, draws in
  // its colours; once it has ended, the crash bytes as it left them, and the pacer's query.
  void Consult() {
    const Clock::time_point now = link_.now();
    for (Said& said : conversation_.TakeSaid()) {
      switch (said.how) {
        case Said::How::Asked: link_.write(pacer_.Wrap(std::move(said.bytes), now)); break;
        case Said::How::Told:
          pacer_.Count(said.bytes.size(), now);
          link_.write(said.bytes);
          break;
        case Said::How::Pinned: Pin(said.bytes, now); break;
      }
    }
    SetDrawnDepth(conversation_.DrawnDepth());
    if (settled_ || !conversation_.Ended()) return;
    settled_ = true;
    if (palette_step_) {
      *palette_back_ = conversation_.PaletteBack();
      setup_.SetCrashBytes(*palette_step_, *palette_back_);
    }
    if (release_step_) setup_.SetCrashBytes(*release_step_, CrashRelease());
    if (conversation_.PacedByCursor()) pacer_.AskWith(std::string(kCursorQuery));
  }

  // The PC's 16 colours set, with the set-up step that gives the user's back.
  void Pin(const std::string& pin, Clock::time_point now) {
    const auto write = link_.write;
    const auto back = palette_back_;
    *back = conversation_.PaletteBack();
    pacer_.Count(pin.size(), now);
    palette_step_ = setup_.Enter([write, pin] { write(pin); }, [write, back] { write(*back); }, *back);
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
    // A frame that changes more than a row is shown whole where the terminal can, never half
    // drawn (a reveal's step moves every row above the new one).
    if (conversation_.Synchronized() && renderer_.RowsChanged() > 1)
      frame = std::string(kSynchronizedOn) + frame + std::string(kSynchronizedOff);
    link_.write(pacer_.Wrap(std::move(frame), link_.now()));
  }

  TerminalSetup& setup_;
  TerminalCaps caps_;
  Renderer renderer_;
  ColourDepth drawn_depth_;  // the renderer's
  TerminalSize size_;
  DrawerLink link_;
  StartConversation conversation_;
  bool settled_ = false;  // what the ended conversation settled is in place
  std::optional<std::size_t> palette_step_;  // in the set-up
  std::shared_ptr<std::string> palette_back_ = std::make_shared<std::string>();
  std::optional<std::size_t> release_step_;
  LinkPacer pacer_;
  TextPage page_;
  CursorState cursor_;
  bool held_ = false;  // the latest page has not been sent
  bool drew_ = false;
};

}  // namespace

std::unique_ptr<PageDrawer> OpenTerminalDrawer(TerminalSetup& setup, const char* term, const WindowPlace& place,
                                               std::string& error) {
  std::function<void()> release;
  if (!LoadTerminfo(term, STDOUT_FILENO, release)) {
    error = std::string("the terminal type '") + term + "' (TERM) cannot be used";
    return nullptr;
  }
  setup.Hold(std::move(release));
  TerminalCaps caps = TerminalCaps::FromTerminfo();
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
