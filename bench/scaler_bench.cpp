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
  const bool text = state.range(0) == 0;
  const int width = state.range(1) == 0 ? 1280 : 1920;
  const int height = state.range(1) == 0 ? 960 : 1080;
  const bool whole = state.range(2) == 1;
  const ScreenImage picture = ScreenAfter(text ? "" : "space");
  ScreenImage other = picture;
  for (std::uint8_t& index : other.indices) index = static_cast<std::uint8_t>(index ^ 1);
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height);
  Scaler scaler;
  scaler.SetCanvas(canvas.data(), width, height, width, {});
  scaler.Draw(picture);
  std::size_t frame = 0;
  for (auto _ : state) {
    ++frame;
    ScreenImage next = whole && frame % 2 ? other : picture;
    if (!whole) next.indices[(frame * 7919) % next.indices.size()] ^= 1;
    benchmark::DoNotOptimize(scaler.Draw(std::move(next)).data());
  }
  state.SetLabel(std::string(text ? "text" : "graphics") + " screen onto " + std::to_string(width) +
                 "x" + std::to_string(height) +
                 (whole ? ", whole picture changed" : ", one pixel changed"));
}
BENCHMARK(BM_Scale)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"screen", "size", "whole"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace moonbarr
