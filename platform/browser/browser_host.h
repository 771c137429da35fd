// The host of the web page: the PC's page on a canvas as a VGA showed it, the page's keys and
// mouse handed to the PC as its own, the speaker through WebAudio. Waits are awaits (Asyncify),
// so the browser runs meanwhile and a wait with nothing to do costs nothing.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <variant>

#include "platform/browser/browser_keys.h"
#include "platform/browser/vga_screen.h"
#include "platform/pc/host.h"

namespace dravapp {

class BrowserHost final : public Host {
 public:
  BrowserHost();
  ~BrowserHost() override;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // The host the page's events go to while it runs; nullptr before and after.
  static BrowserHost* Running();

  // Shows the last screen and tells the page how the program ended.
  void Finish(int exit_code, const std::string& message);

  // The page's events, as they come (while the program waits). A key the PC does not take is
  // left to the browser: false.
  bool KeyDown(std::string_view code, std::string_view key, int modifiers);
  void Text(std::string_view utf8);
  void PointerMoved(int dx_px, int dy_px);
  void ButtonChanged(MouseButton button, bool down);

  DisplayKind Display() const override { return DisplayKind::Colour; }
  bool MousePresent() const override { return true; }
  Millis Now() override;
  void Present(const TextPage& page, const CursorState& cursor) override;
  void WaitUntil(Millis deadline, PcInput& input) override;
  void WaitForInput(PcInput& input) override;
  void WaitForInputUntil(Millis deadline, PcInput& input) override;
  void PollInput(PcInput& input) override;
  void ToneOn(int tone_hz) override;
  void ToneOff() override;

  // A release that comes within this long of its press waits out the rest of it, and the
  // input behind it waits too, so the program's next look at the mouse finds the button down,
  // as a PC's would for any click a hand can make.
  static constexpr Millis kShortestClick{30};

 private:
  struct PointerMove {
    int dx_px, dy_px;
  };
  struct ButtonChange {
    MouseButton button;
    bool down;
  };
  struct BreakPress {};
  using Event = std::variant<KeyStroke, PointerMove, ButtonChange, BreakPress>;

  void Push(Event event);
  bool Deliver(PcInput& input);
  void Show();  // draws what changed since it last showed, and places the cursor
  // Sleeps until `wake` (none: until input) or input comes, waking for blinks and for held
  // releases on the way.
  void Sleep(std::optional<Millis> wake);

  double start_ms_;
  TextPage page_;
  CursorState cursor_;
  VgaScreen screen_;
  std::optional<CursorBox> shown_cursor_;
  int text_cursor_row_ = -1;  // the cursor's row (0: hidden) when the page's text last went out
  std::deque<Event> events_;
  Millis click_ends_{-1};
};

}  // namespace dravapp
