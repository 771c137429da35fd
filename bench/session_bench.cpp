// CPU cost of the program's own work where waits cost nothing: what is left is decoding,
// copying bands, drawing and writing the file. Each session runs on two hosts: the virtual host
// of the tests, which keeps a copy of every frame, and a bench-only host that keeps none, so
// that the program's share and the frame log's can be told apart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "platform/virtual_host.h"
#include "screens/crunched.h"
#include "screens/screen_image.h"
#include "shell/program.h"

namespace dravapp {
namespace {

// A virtual clock and a queue of keys, each handed over when the program next looks for input,
// as the virtual host does with untimed keys; frames are counted, not kept.
class QuietHost final : public Host {
 public:
  QuietHost& Press(KeyStroke key) {
    keys_.push_back(key);
    return *this;
  }
  QuietHost& Type(std::string_view cp437_text) {
    for (char c : cp437_text) keys_.push_back(KeyStroke{static_cast<std::uint8_t>(c), 0});
    return *this;
  }

  DisplayKind Display() const override { return DisplayKind::Colour; }
  bool MousePresent() const override { return false; }
  Millis Now() override { return now_; }
  void Present(const TextPage& page, const CursorState&) override {
    ++presents_;
    benchmark::DoNotOptimize(page);
  }
  void WaitUntil(Millis deadline, PcInput&) override { now_ = std::max(now_, deadline); }
  void WaitForInput(PcInput& input) override {
    if (keys_.empty()) throw ScriptEnded{};
    PollInput(input);
  }
  void PollInput(PcInput& input) override {
    if (keys_.empty()) return;
    input.PushKey(keys_.front());
    keys_.pop_front();
  }
  void ToneOn(int) override {}
  void ToneOff() override {}

 private:
  Millis now_{0};
  std::deque<KeyStroke> keys_;
  long presents_ = 0;
};

void BM_DecodeTitle(benchmark::State& state) {
  TextPage page;
  for (auto _ : state) {
    DecodeCrunched(TitleScreen.bytes, TitleScreen.length, page);
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * TitleScreen.length);
}
BENCHMARK(BM_DecodeTitle);

// Start, title, menu walk, closing screen, end.
template <typename H>
void BM_MenuSession(benchmark::State& state) {
  for (auto _ : state) {
    H host;
    host.Press(keys::Right).Press(keys::Right).Press(keys::Left).Press(keys::Escape);
    benchmark::DoNotOptimize(RunProgram(host));
  }
}
BENCHMARK_TEMPLATE(BM_MenuSession, VirtualHost);
BENCHMARK_TEMPLATE(BM_MenuSession, QuietHost);

// A whole application: menu, ansi form, fourteen answers typed, the file written, the key
// prompt, the title and menu again, Escape, closing screen. Each run writes a fresh file in a
// scratch folder; removing it is not timed.
template <typename H>
void BM_ApplicationSession(benchmark::State& state) {
  char scratch[] = "/tmp/dravapp-session-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  const std::filesystem::path file = "Lord Nik.APP";
  std::uintmax_t file_bytes = 0;
  for (auto _ : state) {
    H host;
    host.Press(keys::Enter);
    host.Type("Lord Nikke").Press(keys::Enter);
    for (int field = 2; field <= 14; ++field) host.Type("answer to field " + std::to_string(field)).Press(keys::Enter);
    host.Press(keys::Char(' ')).Press(keys::Escape);
    benchmark::DoNotOptimize(RunProgram(host));
    state.PauseTiming();
    file_bytes = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
    std::filesystem::remove(file);
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(file_bytes);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  if (file_bytes == 0) state.SkipWithError("the application file was not written");
}
BENCHMARK_TEMPLATE(BM_ApplicationSession, VirtualHost);
BENCHMARK_TEMPLATE(BM_ApplicationSession, QuietHost);

}  // namespace
}  // namespace dravapp

BENCHMARK_MAIN();
