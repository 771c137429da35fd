// The terminal input parser on arbitrary bytes, cut into reads at points the fuzzer picks.
//
// Input: a run of steps, each a control byte and then up to 63 bytes of terminal input: the low
// six bits say how many, bit 7 has the escape wait run out after them. Every event must be one
// the PC side can take, and the pointer it drives must stay on the screen. Without the timeouts,
// how the bytes were cut into reads must not change what they mean.
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/pointer.h"

namespace {

using dravapp::KeyStroke;
using dravapp::MouseReport;
using dravapp::TerminalEvent;
using dravapp::TerminalInput;

// SGR reports carry decimal numbers; the parser caps them at this.
constexpr int kMaxCell = 99999;

struct Read {
  std::string bytes;
  bool timeout_after;
};

void CheckEvent(const TerminalEvent& event) {
  if (const auto* key = std::get_if<KeyStroke>(&event)) {
    FUZZ_CHECK(key->ch != 0 || key->scan != 0);  // an extended key names its scan code
  } else if (const auto* report = std::get_if<MouseReport>(&event)) {
    FUZZ_CHECK(report->action <= MouseReport::Action::Motion);
    FUZZ_CHECK(report->button <= MouseReport::Button::None);
    FUZZ_CHECK(report->column >= 1 && report->column <= kMaxCell);
    FUZZ_CHECK(report->row >= 1 && report->row <= kMaxCell);
  }
}

std::vector<TerminalEvent> Parse(const std::vector<Read>& reads, bool with_timeouts) {
  TerminalInput input;
  std::vector<TerminalEvent> events;
  std::size_t fed = 0;
  for (const Read& read : reads) {
    input.Feed(read.bytes, events);
    fed += read.bytes.size();
    if (with_timeouts && read.timeout_after) {
      input.Timeout(events);
      FUZZ_CHECK(!input.Pending());
    }
  }
  input.Timeout(events);
  FUZZ_CHECK(!input.Pending());
  FUZZ_CHECK(events.size() <= fed);  // every event takes at least one byte
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dravapp::fuzz::ByteReader reader(data, size);
  std::vector<Read> reads;
  std::string all;
  while (!reader.Empty()) {
    const std::uint8_t control = reader.Next();
    Read read{{}, (control & 0x80) != 0};
    for (int n = control & 0x3F; n > 0 && !reader.Empty(); --n) read.bytes += static_cast<char>(reader.Next());
    all += read.bytes;
    reads.push_back(std::move(read));
  }

  const std::vector<TerminalEvent> events = Parse(reads, true);
  dravapp::PcInput pc;
  dravapp::PointerTracker tracker;
  for (const TerminalEvent& event : events) {
    CheckEvent(event);
    if (const auto* report = std::get_if<MouseReport>(&event)) {
      tracker.Apply(*report, pc);
      FUZZ_CHECK(pc.pointer_x_px >= 0 && pc.pointer_x_px <= dravapp::PcInput::kPointerMaxX_px);
      FUZZ_CHECK(pc.pointer_y_px >= 0 && pc.pointer_y_px <= dravapp::PcInput::kPointerMaxY_px);
      FUZZ_CHECK((pc.buttons_held & ~3u) == 0);
    }
  }

  // The same bytes in one read, and in the fuzzer's reads with no wait running out between them.
  const std::vector<TerminalEvent> cut = Parse(reads, false);
  const std::vector<TerminalEvent> whole = Parse({Read{all, false}}, false);
  FUZZ_CHECK(cut == whole);
  return 0;
}
