// CPU cost of the program's own work where waits cost nothing: what is left is decoding,
// copying bands, drawing and writing the file. Each session runs on the virtual host twice,
// with its frame log (as the tests run it) and without (argument 0), so that the program's
// share and the log's can be told apart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/pc/pc.h"
#include "platform/virtual/virtual_host.h"
#include "screens/crunched.h"
#include "screens/screen_image.h"
#include "shell/program.h"

namespace dravapp {
namespace {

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
void BM_MenuSession(benchmark::State& state) {
  for (auto _ : state) {
    VirtualHost host;
    host.KeepFrames(state.range(0) != 0);
    host.Press(keys::Right).Press(keys::Right).Press(keys::Left).Press(keys::Escape);
    benchmark::DoNotOptimize(RunProgram(host));
  }
}
BENCHMARK(BM_MenuSession)->ArgName("frames")->Arg(1)->Arg(0);

// A whole application: menu, ansi form, fourteen answers typed, the file written, the key
// prompt, the title and menu again, Escape, closing screen. Each run writes a fresh file in a
// scratch folder; removing it is not timed.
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
    VirtualHost host;
    host.KeepFrames(state.range(0) != 0);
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
BENCHMARK(BM_ApplicationSession)->ArgName("frames")->Arg(1)->Arg(0);

}  // namespace
}  // namespace dravapp

BENCHMARK_MAIN();
