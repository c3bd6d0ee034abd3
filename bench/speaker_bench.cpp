// The speaker's cost per block of 1024 samples at 48 kHz (21.3 ms of sound), as an audio
// callback asks for it: while a tone sounds, and long after the last one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "machine/pc_timing.h"
#include "speaker/speaker.h"

namespace moonbarr {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr std::int64_t kBlockNs = kBlock * kNsPerSecond / kRate;

// A speaker with one tone from the start, and the device's next request.
struct Playing {
  explicit Playing(std::int64_t toneNs) {
    ToneEvent tone;
    tone.end = toneNs;
    tone.frequency = 440;
    tone.divisor = static_cast<int>(std::lround(static_cast<double>(kTimerHz) / 440));
    speaker.Schedule(tone);
  }
  void Render() {
    speaker.Render(out.data(), kBlock, now);
    now += kBlockNs;
  }
  Speaker speaker{kRate, 2 * kBlockNs};
  std::vector<float> out = std::vector<float>(kBlock);
  std::int64_t now = 0;
};

void BM_SpeakerBlockOfTone(benchmark::State& state) {
  Playing playing(24 * 3600 * kNsPerSecond);  // longer than any run of the benchmark
  for (auto _ : state) {
    playing.Render();
    benchmark::DoNotOptimize(playing.out.data());
  }
}
BENCHMARK(BM_SpeakerBlockOfTone);

void BM_SpeakerBlockOfSilence(benchmark::State& state) {
  Playing playing(kNsPerSecond);
  while (playing.now < 3 * kNsPerSecond) playing.Render();  // the tone and its fade are over
  for (auto _ : state) {
    playing.Render();
    benchmark::DoNotOptimize(playing.out.data());
  }
}
BENCHMARK(BM_SpeakerBlockOfSilence);

}  // namespace
}  // namespace moonbarr
