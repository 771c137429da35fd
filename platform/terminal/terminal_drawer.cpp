// The renderer's frames written to the terminal, one write each, held back while the link has
// not taken the last one.
#include "platform/terminal/terminal_drawer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include <termios.h>
#include <unistd.h>

#include "platform/pc/palette.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/link_pacer.h"
#include "platform/terminal/palette_probe.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/window_size.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

namespace {

// The user's own cursor shape back (DECSCUSR 0, the terminal's default), not terminfo's Se,
// which on xterm is a steady block whatever the user had.
std::string CursorShapeBack(const TerminalCaps& caps) { return caps.Ss.empty() ? caps.Se : Expand(caps.Ss, 0); }

// The OSC 4 sequence that sets the terminal's 16 ANSI colours to the PC's.
std::string PinnedPalette() {
  std::string out = "\x1b]4";
  for (int index = 0; index < 16; ++index) {
    const std::uint32_t rgb = VgaRgbWord(static_cast<std::uint8_t>(PcColourOfAnsi(index & 7) | (index & 8)));
    char entry[32];
    std::snprintf(entry, sizeof entry, ";%d;rgb:%02x/%02x/%02x", index, static_cast<unsigned>((rgb >> 16) & 0xFF),
                  static_cast<unsigned>((rgb >> 8) & 0xFF), static_cast<unsigned>(rgb & 0xFF));
    out += entry;
  }
  return out + "\x1b\\";
}

class TerminalDrawer final : public PageDrawer {
 public:
  TerminalDrawer(TerminalSetup& setup, TerminalCaps caps, ColourDepth depth, TerminalSize size)
      : setup_(setup), caps_(caps), renderer_(std::move(caps), depth), depth_(depth), size_(size),
        pacer_(caps_.ansi_sgr) {
    renderer_.Resize(size.rows, size.columns);
  }
  // The set-up's step that gives the renderer's modes back points at this drawer: it is taken
  // now, where the drawer goes first (a refusal after the drawer was made).
  ~TerminalDrawer() override {
    if (release_step_) setup_.Leave(*release_step_);
  }
  TerminalDrawer(const TerminalDrawer&) = delete;
  TerminalDrawer& operator=(const TerminalDrawer&) = delete;

  // The step of the set-up that gives the renderer's modes back (the pen, the scroll region,
  // the cursor) on every way out.
  void EnterRelease(std::string crash_release) {
    release_step_ = setup_.Enter([] {}, [this] { WriteOut(Release()); }, std::move(crash_release));
  }
  std::string Release() { return renderer_.Release() + caps_.cnorm + CursorShapeBack(caps_); }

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
    WriteOut(renderer_.Notice(std::vector<std::string>(lines.begin(), lines.end())));
  }

  void Bell() override { WriteOut(caps_.bel.empty() ? std::string("\a") : caps_.bel); }

  void LinkAnswered() override {
    if (probe_.StatusAnswered()) pacer_.Heard(probe_asked_, Clock::now());
    else pacer_.Answered(Clock::now());
    Poll();
  }
  Clock::duration RoundTrip() const override { return pacer_.RoundTrip(); }

  // The 16 colours are pinned where the terminal lets them be set, and then drawn with the
  // short 16-colour codes; a terminal whose entry says 8 colours may show 256 after all.
  bool StartProbe() override {
    if (!caps_.ansi_sgr || depth_ == ColourDepth::Monochrome) return false;
    probe_asked_ = Clock::now();
    WriteOut(probe_.Start(probe_asked_));
    return true;
  }
  bool AnswerOwed() const override { return probe_.StatusOwed() || pacer_.AnswerOwed(); }
  void PaletteAnswered(int index) override { probe_.PaletteAnswered(index); }
  bool Probing() override { return probe_.Probing(Clock::now()); }
  void EndProbe() override {
    const PaletteProbe::Outcome outcome = probe_.End(depth_);
    depth_ = outcome.depth;
    if (outcome.pins_sixteen) {
      setup_.Enter(PinnedPalette(), "\x1b]104\x1b\\");
      renderer_.SetDepth(ColourDepth::Sixteen);
    } else {
      renderer_.SetDepth(depth_);
    }
  }
  void Poll() override {
    const bool may_send = pacer_.MaySend(Clock::now());  // also forgets a passed estimate
    if (held_ && may_send) Send();
  }
  void Complete() override {
    if (held_) Send();
  }
  void AskForAnswer() override {
    Poll();
    WriteOut(pacer_.QueryUnasked(Clock::now()));
  }
  bool Behind() override { return held_ || pacer_.Behind(Clock::now()); }
  void StopAsking() override {
    pacer_.StopAsking();
    Poll();
  }
  std::optional<Clock::time_point> NextPoll() const override {
    if (probe_.Probing(Clock::now())) return probe_.EndsAt();
    return pacer_.GiveUpAt();
  }

  std::optional<std::string> StaysOnScreen() const override {
    if (!caps_.smcup.empty()) return std::nullopt;
    return Expand(caps_.cup, std::min(kRows, size_.rows) - 1, 0) + "\r\n";
  }

 private:
  void Send() {
    held_ = false;
    std::string frame = renderer_.Frame(page_, cursor_);
    if (!frame.empty()) WriteOut(pacer_.Wrap(std::move(frame), Clock::now()));
  }

  TerminalSetup& setup_;
  std::optional<std::size_t> release_step_;
  TerminalCaps caps_;
  Renderer renderer_;
  ColourDepth depth_;  // without the pinned palette, as the last screen shows it
  TerminalSize size_;
  PaletteProbe probe_;
  Clock::time_point probe_asked_{};
  LinkPacer pacer_;
  TextPage page_;
  CursorState cursor_;
  bool held_ = false;  // the latest page has not been sent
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
  const std::string crash_release = (caps.csr.empty() ? std::string() : std::string("\x1b[r")) + caps.sgr0 + caps.cnorm + CursorShapeBack(caps);
  auto drawer = std::make_unique<TerminalDrawer>(setup, std::move(caps), depth, size);
  drawer->EnterRelease(crash_release);
  return drawer;
}

}  // namespace dravapp
