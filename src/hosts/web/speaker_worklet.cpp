// The speaker of the page's audio worklet (page/speaker-worklet.js): the window's speaker
// synthesis and the sound clock, built as a small WebAssembly module of their own, which
// the worklet drives block by block on the audio thread.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "speaker/sound_clock.h"
#include "speaker/speaker.h"

using namespace moonbarr;

namespace {

// The sound falls silent this long before the page may suspend the audio device.
constexpr std::int64_t kQuietNs = 1'000'000'000;

struct Worklet {
  explicit Worklet(int sampleRate) : speaker(sampleRate), clock(sampleRate) {}
  Speaker speaker;
  SoundClock clock;
  std::vector<float> samples;
};

std::unique_ptr<Worklet> worklet;

}  // namespace

extern "C" {

// A fresh speaker, for a new run, whose clock starts again at 0.
EMSCRIPTEN_KEEPALIVE void speaker_start(int sampleRate) {
  worklet = std::make_unique<Worklet>(sampleRate);
}

// Times are the game's nanoseconds.
EMSCRIPTEN_KEEPALIVE void speaker_tone(double start, double end, int frequency, int divisor) {
  const ToneEvent tone{static_cast<std::int64_t>(start), static_cast<std::int64_t>(end), frequency,
                       divisor};
  worklet->speaker.Schedule(tone);
  worklet->clock.ToneScheduled(tone);
}

EMSCRIPTEN_KEEPALIVE void speaker_cut(double at) {
  worklet->speaker.Cut(static_cast<std::int64_t>(at));
  worklet->clock.TonesCut(static_cast<std::int64_t>(at));
}

// The next frames of sound, due at the given game time by the audio device's clock.
EMSCRIPTEN_KEEPALIVE const float* speaker_render(double due, int frames) {
  worklet->samples.resize(static_cast<std::size_t>(frames));
  const std::int64_t start = worklet->clock.NextBlock(static_cast<std::int64_t>(due), frames);
  worklet->speaker.Render(worklet->samples.data(), frames, start);
  return worklet->samples.data();
}

// 1 once the sound has been silent for a second, with nothing waiting to sound.
EMSCRIPTEN_KEEPALIVE int speaker_quiet() {
  return worklet->clock.SilentFor(kQuietNs) ? 1 : 0;
}

}  // extern "C"
