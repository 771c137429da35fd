// A fuzz target's entry run over its seed corpus and over deterministic pseudo-random inputs,
// so the targets build and their invariants are checked in every ordinary build. A broken
// invariant aborts the test with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> SeedCorpus() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(DRAVAPP_FUZZ_CORPUS)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> seeds;
  for (const fs::path& path : paths) {
    std::ifstream file(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>{});
  }
  return seeds;
}

void RunOne(const Bytes& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

TEST(FuzzReplay, SeedCorpus) {
  const std::vector<Bytes> seeds = SeedCorpus();
  ASSERT_FALSE(seeds.empty()) << DRAVAPP_FUZZ_CORPUS;
  for (const Bytes& seed : seeds) RunOne(seed);
}

// Half plain random bytes, half seeds with a few bytes changed, inserted or cut, which reach
// further into a target than noise does.
TEST(FuzzReplay, PseudoRandomInputs) {
  const std::vector<Bytes> seeds = SeedCorpus();
  ASSERT_FALSE(seeds.empty());
  std::mt19937 rng(20240611);
  auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int i = 0; i < DRAVAPP_FUZZ_REPLAY_INPUTS; ++i) {
    Bytes input;
    if (i % 2 == 0) {
      input.resize(below(DRAVAPP_FUZZ_REPLAY_MAX_BYTES + 1));
      for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    } else {
      input = seeds[below(seeds.size())];
      for (int edits = 1 + static_cast<int>(below(4)); edits > 0; --edits) {
        const std::size_t at = below(input.size() + 1);
        switch (below(3)) {
          case 0: if (at < input.size()) input[at] = static_cast<std::uint8_t>(rng()); break;
          case 1: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng())); break;
          default: if (at < input.size()) input.erase(input.begin() + static_cast<std::ptrdiff_t>(at)); break;
        }
      }
    }
    RunOne(input);
  }
}

}  // namespace
