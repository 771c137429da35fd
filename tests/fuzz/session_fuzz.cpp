// Whole runs of the program on the virtual host, driven by input made from the fuzzer's bytes.
//
// Input: one byte of set-up (bit 0: a mouse is present, bit 1: a monochrome display), then
// events until the bytes run out. Each event is a byte: bit 7 makes it timed, arriving a next
// byte x 8 ms after the event before it; bits 0-6 pick what it is (see kinds below), some
// taking further bytes. Keys come mostly from those the program acts on.
//
// Each run starts in an empty working directory of this process, and every input runs twice:
// the second run follows a run of the same input instead of whatever came before, so any state
// that outlives a run shows as a difference between the two.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/virtual/virtual_host.h"
#include "support/virtual_run.h"

namespace {

namespace fs = std::filesystem;
using namespace dravapp;

struct Script {
  DisplayKind display = DisplayKind::Colour;
  bool mouse = false;
  std::vector<ScriptEvent> events;
};

constexpr KeyStroke kOtherKeys[] = {keys::Up, keys::Down, keys::PageUp, keys::PageDown,
                                    keys::Tab, keys::F1, keys::F12, keys::Char(' ')};

Script Decode(fuzz::ByteReader& in) {
  Script script;
  const std::uint8_t setup = in.Next();
  script.mouse = (setup & 1) != 0;
  script.display = (setup & 2) != 0 ? DisplayKind::Monochrome : DisplayKind::Colour;
  Millis clock{0};
  while (!in.Empty()) {
    const std::uint8_t b = in.Next();
    std::optional<Millis> at;
    if ((b & 0x80) != 0) {
      clock += Millis{in.Next() * 8};
      at = clock;
    }
    auto add = [&](InputEvent event) { script.events.push_back(ScriptEvent{at, event}); };
    const int kind = b & 0x7F;
    if (kind < 12) add(keys::Enter);
    else if (kind < 18) add(keys::Escape);
    else if (kind < 24) add(keys::Left);
    else if (kind < 30) add(keys::Right);
    else if (kind < 33) add(keys::Home);
    else if (kind < 36) add(keys::End);
    else if (kind < 39) add(keys::Insert);
    else if (kind < 42) add(keys::Delete);
    else if (kind < 45) add(keys::Backspace);
    else if (kind < 48) add(keys::AltD);
    else if (kind < 52) add(kOtherKeys[in.Next() % std::size(kOtherKeys)]);
    else if (kind < 80) add(keys::Char(static_cast<std::uint8_t>(0x20 + in.Next() % 0xE0)));  // printable CP437
    else if (kind < 88) {  // a word and Enter: fills a field in one event
      for (int n = in.Next() % 16; n > 0; --n) add(keys::Char(static_cast<std::uint8_t>(0x20 + in.Next() % 0x5F)));
      add(keys::Enter);
    } else if (kind < 100) {
      const auto dx = static_cast<std::int8_t>(in.Next());
      const auto dy = static_cast<std::int8_t>(in.Next());
      add(PointerMove{dx, dy});
    } else if (kind < 110) {
      const std::uint8_t x = in.Next();
      add(ButtonChange{(x & 1) != 0 ? MouseButton::Right : MouseButton::Left, (x & 2) != 0});
    } else if (kind < 112) {  // a click
      const MouseButton button = (kind & 1) != 0 ? MouseButton::Right : MouseButton::Left;
      add(ButtonChange{button, true});
      add(ButtonChange{button, false});
    } else if (kind == 112) {
      if (in.Next() < 64) add(BreakPress{});  // rare: it ends the run
      else add(keys::Enter);
    } else {
      const std::uint8_t ch = in.Next();
      add(KeyStroke{ch, in.Next()});
    }
  }
  return script;
}

// The working directory of this process's runs, made on first use, emptied after every run and
// removed at exit (libFuzzer ends with _Exit, which leaves it, empty).
// Held by a pointer never freed, so it outlives the exit handler that removes the directory.
const fs::path& WorkDir() {
  static const fs::path* const dir = [] {
    std::string name = (fs::temp_directory_path() / "dravapp-session-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
    return new fs::path(name);
  }();
  static const bool removed_at_exit = std::atexit([] {
    std::error_code ignored;
    fs::remove_all(WorkDir(), ignored);
  }) == 0;
  (void)removed_at_exit;
  return *dir;
}

void EmptyWorkDir() {
  for (const auto& entry : fs::directory_iterator(WorkDir())) fs::remove_all(entry.path());
}

struct Outcome {
  testing::VirtualRun run;
  std::vector<Frame> frames;
  std::vector<ToneRecord> tones;
  std::map<std::string, std::string> files;
};

bool SameOutcome(const Outcome& a, const Outcome& b) {
  auto same_tones = [](const ToneRecord& x, const ToneRecord& y) { return x.at == y.at && x.tone_hz == y.tone_hz; };
  auto same_frames = [](const Frame& x, const Frame& y) { return x.at == y.at && x.page == y.page && x.cursor == y.cursor; };
  return a.run.ended_waiting == b.run.ended_waiting && a.run.result.exit_code == b.run.result.exit_code &&
         a.run.result.message == b.run.result.message && a.files == b.files &&
         std::equal(a.frames.begin(), a.frames.end(), b.frames.begin(), b.frames.end(), same_frames) &&
         std::equal(a.tones.begin(), a.tones.end(), b.tones.begin(), b.tones.end(), same_tones);
}

Outcome Run(const Script& script) {
  EmptyWorkDir();
  const fs::path home = fs::current_path();
  fs::current_path(WorkDir());
  VirtualHost host(script.display, script.mouse);
  for (const ScriptEvent& e : script.events) host.Add(e.event, e.at);
  Outcome outcome;
  outcome.run = testing::RunVirtual(host);
  for (const auto& entry : fs::directory_iterator(WorkDir())) {
    std::ifstream file(entry.path(), std::ios::binary);
    outcome.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  EmptyWorkDir();
  fs::current_path(home);
  outcome.frames = host.Frames();
  outcome.tones = host.Tones();
  return outcome;
}

constexpr std::string_view kFirstLine = "                            -- - dravlen temple -- ka!\r\n";
constexpr int kDosErrors[] = {2, 3, 4, 5, 6, 8, 19, 29, 30, 31, 33, 80, 101};

void CheckOutcome(const Outcome& outcome) {
  const ProgramResult& result = outcome.run.result;
  if (!outcome.run.ended_waiting) {
    if (result.exit_code == 0) {
      FUZZ_CHECK(result.message.empty());
    } else if (result.exit_code == 255) {
      FUZZ_CHECK(result.message == "^C");
    } else {
      FUZZ_CHECK(std::find(std::begin(kDosErrors), std::end(kDosErrors), result.exit_code) != std::end(kDosErrors));
      FUZZ_CHECK(result.message.starts_with("Runtime error " + std::to_string(result.exit_code) + " at "));
    }
    // The speaker is never left sounding: tones go on and off in turn and end off.
    for (std::size_t i = 0; i < outcome.tones.size(); ++i) FUZZ_CHECK((outcome.tones[i].tone_hz != 0) == (i % 2 == 0));
    FUZZ_CHECK(outcome.tones.size() % 2 == 0);
  }
  FUZZ_CHECK(!outcome.frames.empty());
  Millis last{0};
  for (const Frame& frame : outcome.frames) {
    FUZZ_CHECK(frame.at >= last);
    last = frame.at;
    FUZZ_CHECK(frame.cursor.column >= 1 && frame.cursor.column <= kColumns);
    FUZZ_CHECK(frame.cursor.row >= 1 && frame.cursor.row <= kRows);
  }
  // A file is written whole or not at all: one or more applications, each in CR LF lines.
  for (const auto& [name, bytes] : outcome.files) {
    FUZZ_CHECK(name.ends_with(".APP"));
    FUZZ_CHECK(bytes.starts_with(kFirstLine));
    FUZZ_CHECK(bytes.ends_with("\r\n"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader reader(data, size);
  const Script script = Decode(reader);
  const Outcome first = Run(script);
  CheckOutcome(first);
  const Outcome second = Run(script);
  FUZZ_CHECK(SameOutcome(first, second));
  return 0;
}
