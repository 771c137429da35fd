// Asking the terminal for room for the page, and giving the user's window size back.
#include "platform/terminal/window_size.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <sys/select.h>

#include "platform/pc/text_page.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_setup.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

namespace {

using Clock = std::chrono::steady_clock;

// How long a terminal has to grow before the program says what size it needs. Terminals that
// grow do so within a frame or two; one that ignores the request costs this much at start.
constexpr std::chrono::milliseconds kGrowWait{500};
// How often the window's size is looked at meanwhile (a SIGWINCH ends a look early).
constexpr std::chrono::milliseconds kLookEvery{10};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool Fits(TerminalSize size) { return size.columns >= kColumns && size.rows >= kRows; }

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The real clock and window: a look waits in pselect, so a SIGWINCH (taken by its handler and
// acted on later by the host) ends it early.
class RealWatch final : public GrowWatch {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Wait(Clock::duration most) override {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(most).count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pselect(0, nullptr, nullptr, nullptr, &timeout, terminal_signals::WaitMask());
  }
  std::optional<TerminalSize> Size() override { return tty::WindowSize(); }
};

RealWatch g_real_watch;
GrowWatch* g_watch = &g_real_watch;

}  // namespace

std::optional<TerminalSize> SizeToAskFor(TerminalSize start, const WindowPlace& place) {
  if (Fits(start) || place.inside_tmux || place.inside_screen) return std::nullopt;
  if (StartsWith(place.term, "tmux") || StartsWith(place.term, "screen") || StartsWith(place.term, "linux"))
    return std::nullopt;
  return TerminalSize{std::max(start.columns, kColumns), std::max(start.rows, kRows)};
}

std::string ResizeRequest(TerminalSize size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

// Until the window fits the page or the wait is over on the watch's clock.
TerminalSize WaitToGrow(TerminalSize start, GrowWatch& watch) {
  const Clock::time_point until = watch.Now() + kGrowWait;
  TerminalSize size = start;
  for (Clock::time_point now = watch.Now(); !Fits(size) && now < until; now = watch.Now()) {
    watch.Wait(std::min<Clock::duration>(kLookEvery, until - now));
    size = watch.Size().value_or(size);
  }
  return size;
}

void WatchGrowthWith(GrowWatch* watch) { g_watch = watch != nullptr ? watch : &g_real_watch; }

std::optional<TerminalSize> GrowWindow(TerminalSetup& setup, const WindowPlace& place) {
  // A tty that does not say its size cannot be seen to grow, nor its size given back.
  const std::optional<TerminalSize> start = tty::WindowSize();
  if (!start) return std::nullopt;
  const std::optional<TerminalSize> asked = SizeToAskFor(*start, place);
  if (!asked) return std::nullopt;
  WriteOut(ResizeRequest(*asked));
  const TerminalSize now = WaitToGrow(*start, *g_watch);
  if (now == *start) return std::nullopt;
  // Given back only when the terminal made the window the size asked for and it still is: a
  // size the user chose, then or since, stays.
  if (now == *asked) {
    setup.Hold([start = *start, asked = *asked] {
      if (tty::WindowSize() == asked) WriteOut(ResizeRequest(start));
    });
  }
  return now;
}

WindowPlace PlaceFromEnvironment() {
  const char* term = std::getenv("TERM");
  return WindowPlace{term != nullptr ? term : "", IsSet("TMUX"), IsSet("STY")};
}

}  // namespace dravapp
