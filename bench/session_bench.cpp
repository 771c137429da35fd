// CPU cost of the program's own work on the virtual host, where waits cost nothing: what is
// left is decoding, copying bands and drawing.
#include <benchmark/benchmark.h>

#include "platform/pc.h"
#include "platform/virtual_host.h"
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
    host.Press(keys::Right).Press(keys::Right).Press(keys::Left).Press(keys::Escape);
    benchmark::DoNotOptimize(RunProgram(host));
  }
}
BENCHMARK(BM_MenuSession);

}  // namespace
}  // namespace dravapp

BENCHMARK_MAIN();
