// Typing at random on the real keyboard (see RandomTyping.h). The runs are split into shards
// that ctest runs side by side. PAVONA_RANDOM_TYPING_RUNS sets the runs per shard (for a
// longer run by hand); PAVONA_RANDOM_TYPING_SEED repeats one seed alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Alert.h"
#include "platform/Screen.h"
#include "tests/tools/sim/RandomTyping.h"

namespace pavona::sim {
namespace {

// The same 240 runs (seeds 1 to 240) in shards of ten: each run starts a keyboard on a home of
// its own (a few seconds under the sanitizers), so a shard ends well within a minute on a quiet
// machine.
constexpr int kShards = 24;
constexpr int kRunsPerShard = 10;
constexpr int kStepsPerRun = 40;
// Seeds that longer runs found faults with, each run again in one shard.
constexpr std::uint64_t kFoundSeeds[] = {
    1000480, 1002509,  // a key held while the number pad opened over it composed under it
    2002760,           // a double tap whose second tap lands on the delete key the first bared
};

std::optional<std::uint64_t> number(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(value, &end, 10);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return parsed;
}

class RandomTypingTest : public testing::TestWithParam<int> {
 protected:
  ~RandomTypingTest() override {
    platform::Alert::reset();
    platform::Environment::reset();
  }
};

TEST_P(RandomTypingTest, NothingTypedIsLost) {
  const int shard = GetParam();
  std::vector<std::uint64_t> seeds;
  if (auto seed = number("PAVONA_RANDOM_TYPING_SEED")) {
    if (shard == 0) seeds.push_back(*seed);
  } else {
    const std::uint64_t runs = number("PAVONA_RANDOM_TYPING_RUNS").value_or(kRunsPerShard);
    for (std::uint64_t run = 0; run < runs; ++run) seeds.push_back(run * kShards + shard + 1);
    for (std::size_t i = 0; i < std::size(kFoundSeeds); ++i) {
      if (static_cast<int>(i % kShards) == shard) seeds.push_back(kFoundSeeds[i]);
    }
  }
  for (std::uint64_t seed : seeds) {
    platform::Alert::reset();
    auto failure = typeAtRandom(seed, kStepsPerRun);
    ASSERT_FALSE(failure) << *failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomTypingTest, testing::Range(0, kShards));

}  // namespace
}  // namespace pavona::sim
