// The machine's heaviest services: a fill of the whole battlefield, a screen of text,
// and turning the screen into colours for the window.
#include <benchmark/benchmark.h>

#include "machine/graphics_services.h"
#include "machine/machine.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"

namespace moonbarr {
namespace {

// A host whose clock never moves: the services measured here never wait.
class StillHost : public Host {
 public:
  std::int64_t Now() override { return 0; }
  void SleepUntil(std::int64_t) override {}
  void WaitForKey() override {}
};

struct Machine {
  Machine() { StartMachine(host, RunConfig{}); }
  StillHost host;
};

void BattlefieldView() {
  SetGraphicsScreen();
  SetView(18, 81, 620, 478, 0, 8);
  SetWindow(0, 0, 1000, 1000);
}

void BM_FloodFillWholeBattlefield(benchmark::State& state) {
  Machine machine;
  BattlefieldView();
  int colour = 1;
  for (auto _ : state) {
    colour = colour % 15 + 1;
    FloodFill(500, 500, colour, colour);
  }
}
BENCHMARK(BM_FloodFillWholeBattlefield)->Unit(benchmark::kMicrosecond);

void BM_FullScreenOfText(benchmark::State& state) {
  Machine machine;
  SetGraphicsScreen();
  const std::string row(80, 'M');
  for (auto _ : state) {
    for (int r = 1; r <= 29; ++r) {
      Locate(r, 1);
      PrintText(row);
    }
  }
}
BENCHMARK(BM_FullScreenOfText)->Unit(benchmark::kMicrosecond);

void BM_ScreenToRgb(benchmark::State& state) {
  Machine machine;
  if (state.range(0) == 0) {
    SetTextScreen();
    PrintText("Moonbarr");
  } else {
    BattlefieldView();
  }
  std::vector<std::uint32_t> argb;
  for (auto _ : state) {
    ToArgb(CaptureScreen(), argb);
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetLabel(state.range(0) == 0 ? "text screen 720x400" : "graphics screen 640x480");
}
BENCHMARK(BM_ScreenToRgb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace moonbarr
