// The speaker of the page's audio worklet (page/speaker-worklet.js): the window's speaker,
// built as a small WebAssembly module of its own, which the worklet drives block by block.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "speaker/speaker.h"

using namespace moonbarr;

namespace {

std::unique_ptr<Speaker> speaker;
std::vector<float> samples;

}  // namespace

extern "C" {

// A fresh speaker, for a new run, whose clock starts again at 0: the sound plays latencyMs
// behind the game.
EMSCRIPTEN_KEEPALIVE void speaker_start(int sampleRate, double latencyMs) {
  speaker = std::make_unique<Speaker>(sampleRate, static_cast<std::int64_t>(latencyMs * 1e6));
}

// Times are the game's nanoseconds.
EMSCRIPTEN_KEEPALIVE void speaker_tone(double start, double end, int frequency, int divisor) {
  speaker->Schedule(
      {static_cast<std::int64_t>(start), static_cast<std::int64_t>(end), frequency, divisor});
}

EMSCRIPTEN_KEEPALIVE void speaker_cut(double at) {
  speaker->SilenceFrom(static_cast<std::int64_t>(at));
}

// The next frames of sound, asked for when the game's clock shows now.
EMSCRIPTEN_KEEPALIVE const float* speaker_render(double now, int frames) {
  samples.resize(static_cast<std::size_t>(frames));
  speaker->Render(samples.data(), frames, static_cast<std::int64_t>(now));
  return samples.data();
}

// 1 once the sound has rested for a second with no tone waiting: the device may rest too.
EMSCRIPTEN_KEEPALIVE int speaker_may_rest() {
  return speaker->MayRest() ? 1 : 0;
}

}  // extern "C"
