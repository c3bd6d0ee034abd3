// Many random key scripts over many seeds: every run ends normally or for lack of keys,
// within a bound of waits, without a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_codes.h"
#include "machine/program_exit.h"

namespace moonbarr {
namespace {

// The headless host, with a limit on how often the program may wait.
class BoundedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void SleepUntil(std::int64_t deadline) override {
    if (++sleeps > kMaxSleeps) throw std::runtime_error("the run does not end");
    HeadlessHost::SleepUntil(deadline);
  }
  static constexpr long kMaxSleeps = 20'000'000;
  long sleeps = 0;
};

TEST(Fuzz, RandomKeysNeverCrashOrHang) {
  const std::vector<KeyPress> alphabet = {
      {0, kScanUp},    {0, kScanDown},  {0, kScanLeft}, {0, kScanRight},
      {kCodeEnter, 0}, {kCodeSpace, 0}, {0, kScanF1},   {kCodeEsc, 0},
      {'y', 0},        {'Y', 0},        {'n', 0},       {'1', 0},
      {'9', 0},        {'0', 0},        {'q', 0},       {0, kScanF1 + 9}};
  const std::vector<int> weights = {6, 3, 8, 8, 8, 4, 1, 1, 3, 1, 1, 2, 2, 1, 2, 1};
  std::mt19937 random(2026);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  for (int run = 0; run < 60; ++run) {
    std::vector<KeyPress> keys(static_cast<std::size_t>(50 + run * 5));
    for (KeyPress& key : keys) key = alphabet[static_cast<std::size_t>(pick(random))];
    BoundedHost host(keys, "", "");
    RunConfig config;
    config.seed = random();
    config.commandTail = run % 3 == 0 ? "S9" : "";
    const int status = RunGame(host, config).status;
    EXPECT_TRUE(status == kExitNormal || status == kExitKeysUsedUp)
        << "run " << run << " seed " << config.seed << " ended with " << status;
  }
}

}  // namespace
}  // namespace moonbarr
