// The window's scaler alone: the title screen (text) and the battlefield (graphics) onto a
// canvas of 1280 x 960 and of 1920 x 1080, after a change of one pixel (a shell's step) or
// of the whole picture (a new screen).
#include <benchmark/benchmark.h>

#include <vector>

#include "scaler.h"
#include "screens.h"

namespace moonbarr {
namespace {

void BM_Scale(benchmark::State& state) {
  const int width = state.range(1) == 0 ? 1280 : 1920;
  const int height = state.range(1) == 0 ? 960 : 1080;
  Frames frames(state.range(0) == 0, state.range(2) == 1);
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height);
  Scaler scaler;
  scaler.SetCanvas({canvas.data(), width, height, width, {}});
  scaler.Draw(frames.first());
  for (auto _ : state) benchmark::DoNotOptimize(scaler.Draw(frames.Next()).data());
  state.SetLabel(frames.Label("onto " + std::to_string(width) + "x" + std::to_string(height)));
}
BENCHMARK(BM_Scale)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"screen", "size", "whole"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace moonbarr
