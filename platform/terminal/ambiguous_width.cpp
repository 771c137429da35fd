// The ambiguous-width probe: a full block (U+2588) at row 2, column 1, then a cursor report.
#include "platform/terminal/ambiguous_width.h"

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/terminal/signals.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/write_all.h"

namespace dravapp {

namespace {

// How long the terminal has to answer; a link slower than this to answer is taken as narrow.
constexpr std::chrono::milliseconds kAnswerWait{500};

}  // namespace

std::string_view AmbiguousWidthProbe() { return "\x1b[2;1H\xe2\x96\x88\x1b[6n"; }

std::optional<bool> TakeAmbiguousWidthAnswer(std::string& bytes) {
  for (std::size_t start = bytes.find("\x1b[2;"); start != std::string::npos; start = bytes.find("\x1b[2;", start + 1)) {
    int column = 0;
    std::size_t i = start + 4;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) column = column * 10 + (bytes[i] - '0');
    if (i == start + 4 || i >= bytes.size() || bytes[i] != 'R') continue;
    bytes.erase(start, i + 1 - start);
    return column > 2;
  }
  return std::nullopt;
}

bool DrawsAmbiguousWide(std::string& early_input) {
  WriteOut(AmbiguousWidthProbe());
  const auto until = InputLink::Clock::now() + kAnswerWait;
  std::optional<bool> wide;
  while (!wide && InputLink::Clock::now() < until) {
    const InputLink::Woke woke = tty::Wait(until, terminal_signals::WaitMask());
    if (woke != InputLink::Woke::Readable) break;
    char buffer[256];
    const std::optional<std::size_t> n = tty::Read(buffer, sizeof buffer);
    if (!n) break;
    early_input.append(buffer, *n);
    wide = TakeAmbiguousWidthAnswer(early_input);
  }
  WriteOut("\x1b[2;1H\x1b[K");
  return wide.value_or(false);
}

}  // namespace dravapp
