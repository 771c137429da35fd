// The ambiguous-width probe: a light shade (U+2591) at row 2, column 1, then a cursor report.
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

// The column of the answer "ESC [ 2 ; column R" in `bytes`, taken out of them.
std::optional<int> TakeAnswer(std::string& bytes) {
  const std::size_t start = bytes.find("\x1b[2;");
  if (start == std::string::npos) return std::nullopt;
  int column = 0;
  std::size_t i = start + 4;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) column = column * 10 + (bytes[i] - '0');
  if (i >= bytes.size() || bytes[i] != 'R') return std::nullopt;
  bytes.erase(start, i + 1 - start);
  return column;
}

}  // namespace

bool DrawsAmbiguousWide(std::string& early_input) {
  WriteOut("\x1b[2;1H\xe2\x96\x91\x1b[6n");
  const auto until = InputLink::Clock::now() + kAnswerWait;
  std::optional<int> column;
  while (!column && InputLink::Clock::now() < until) {
    const InputLink::Woke woke = tty::Wait(until, terminal_signals::WaitMask());
    if (woke != InputLink::Woke::Readable) break;
    char buffer[256];
    const std::optional<std::size_t> n = tty::Read(buffer, sizeof buffer);
    if (!n) break;
    early_input.append(buffer, *n);
    column = TakeAnswer(early_input);
  }
  WriteOut("\x1b[2;1H\x1b[K");
  return column && *column > 2;
}

}  // namespace dravapp
