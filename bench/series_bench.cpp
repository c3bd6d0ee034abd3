// A whole ten-game series, headless, under a fixed key script: the time a replay or a test
// of a series costs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"

namespace moonbarr {
namespace {

std::vector<KeyPress> SeriesKeys() {
  std::string script = "9";
  // Adds the same keys for each of the ten games, after the single "9" that starts the script.
  for (int game = 1; game <= 10; ++game) script += " right*3 enter left*2 enter enter*30 y";
  std::string error;
  return *ParseKeyScript(script, error);
}

void PlaySeries(benchmark::State& state, const std::string& snapshots) {
  // The keys are parsed once, outside the timed loop. Each pass hands them to a new KeyFeeder and
  // host, so every series starts again from the first key.
  const std::vector<KeyPress> keys = SeriesKeys();
  for (auto _ : state) {
    HeadlessHost host(KeyFeeder(keys), snapshots, "");
    if (!host.Prepare().empty()) state.SkipWithError("cannot write the snapshots");
    RunConfig config;
    // One fixed seed with one fixed script, so that the passes time the same work.
    config.seed = 1994;
    if (RunGame(host, config).status != 0) state.SkipWithError("the series did not end normally");
    // Assigned rather than added up, so the report shows the waits of a single series.
    state.counters["key waits"] = host.keyWaits();
  }
}

void BM_SeriesHeadless(benchmark::State& state) {
  PlaySeries(state, "");
}
BENCHMARK(BM_SeriesHeadless)->Unit(benchmark::kMillisecond);

void BM_SeriesHeadlessWithSnapshots(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "moonbarr-bench-snapshots";
  PlaySeries(state, folder.string());
  // Runs after the timed loop has ended, so deleting the snapshots is not measured.
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SeriesHeadlessWithSnapshots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moonbarr
