// What a frame costs the window's main thread: the title screen (text) and the battlefield
// (graphics) shown in a real window at 1280 x 960 and in fullscreen, either after a change of
// one pixel (a shell's step) or of the whole picture (a new screen). Needs a display: run it
// under xvfb-run -s "-screen 0 1920x1080x24", with a window manager for fullscreen.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <optional>

#include "machine/screen_image.h"
#include "screens.h"
#include "video.h"

namespace moonbarr {
namespace {

void BM_WindowFrame(benchmark::State& state) {
  const bool fullscreen = state.range(1) == 1;
  Frames frames(state.range(0) == 0, state.range(2) == 1);
  // SDL's video stays up for all the benchmarks: starting it again in one process now and
  // then fails to reach the display.
  static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!started) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  Video video({fullscreen ? std::nullopt : std::optional<int>(2), std::nullopt, fullscreen, false});
  if (const std::string error = video.Open(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Let the window reach its size before the frames are timed.
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  video.Refresh(true);
  video.Show(frames.first());
  for (auto _ : state) video.Show(frames.Next());
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(video.window(), &width, &height);
  state.SetLabel(
      frames.Label("in a window of " + std::to_string(width) + "x" + std::to_string(height)));
}
BENCHMARK(BM_WindowFrame)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"screen", "fullscreen", "whole"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moonbarr
