#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/pc_timing.h"
#include "speaker/speaker.h"

namespace moonbarr {
namespace {

constexpr int kRate = 48000;

std::int64_t SampleTime(int sample) {
  return static_cast<std::int64_t>(sample) * kNsPerSecond / kRate;
}

ToneEvent ToneOf(int frequency, std::int64_t start, std::int64_t units) {
  ToneEvent tone;
  tone.start = start;
  tone.end = start + CyclesToNs(units * kCyclesPerUnit);
  tone.frequency = frequency;
  tone.divisor = frequency >= 20000 ? 0 : static_cast<int>(std::nearbyint(1193182.0 / frequency));
  return tone;
}

std::vector<float> Render(Speaker& speaker, int samples) {
  std::vector<float> out(static_cast<std::size_t>(samples));
  // In pieces, as an audio callback would ask for them.
  for (int at = 0; at < samples; at += 512) {
    speaker.Render(out.data() + at, std::min(512, samples - at), SampleTime(at));
  }
  return out;
}

// Rising zero crossings per second over a stretch of samples.
double Frequency(const std::vector<float>& wave, int from, int to) {
  int crossings = 0;
  int first = -1;
  int last = -1;
  for (int i = from + 1; i < to; ++i) {
    if (wave[static_cast<std::size_t>(i - 1)] < 0 && wave[static_cast<std::size_t>(i)] >= 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

double Loudness(const std::vector<float>& wave, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += std::fabs(wave[static_cast<std::size_t>(i)]);
  return sum / (to - from);
}

int SampleAt(std::int64_t ns) {
  return static_cast<int>(ns * kRate / kNsPerSecond);
}

TEST(Speaker, PlaysEachToneAtItsPitchForItsLength) {
  Speaker speaker(kRate);
  const ToneEvent low = ToneOf(1000, 10'000'000, 32);  // one clock tick each
  const ToneEvent high = ToneOf(3000, low.end, 32);
  const ToneEvent rest = ToneOf(20000, high.end, 32);
  for (const ToneEvent& tone : {low, high, rest}) speaker.Schedule(tone);
  const auto wave = Render(speaker, SampleAt(rest.end) + 4800);

  const int margin = 200;  // the filters settle within a few milliseconds
  EXPECT_NEAR(Frequency(wave, SampleAt(low.start) + margin, SampleAt(low.end)), 1000, 10);
  EXPECT_NEAR(Frequency(wave, SampleAt(high.start) + margin, SampleAt(high.end)), 3000, 20);
  EXPECT_LT(Loudness(wave, 0, SampleAt(low.start)), 1e-6);                         // silent before
  EXPECT_GT(Loudness(wave, SampleAt(low.start), SampleAt(low.start) + 48), 0.01);  // starts on time
  EXPECT_LT(Loudness(wave, SampleAt(rest.start) + 960, SampleAt(rest.end)), 0.005);  // a rest
}

TEST(Speaker, OneUnitTonesLastTheirExactLength) {
  Speaker speaker(kRate);
  std::int64_t at = 0;
  for (int i = 0; i < 250; ++i) {
    const ToneEvent tone = ToneOf(37 + (i * 7) % 500, at, 1);
    speaker.Schedule(tone);
    at = tone.end;
  }
  const double seconds = static_cast<double>(at) / 1e9;
  EXPECT_NEAR(seconds, 250 / 582.6, 250 / 582.6 * 0.02);
  const auto wave = Render(speaker, SampleAt(at) + 9600);
  EXPECT_GT(Loudness(wave, SampleAt(at) - 480, SampleAt(at)), 0.01);           // still sounding
  EXPECT_LT(Loudness(wave, SampleAt(at) + 4800, SampleAt(at) + 9600), 0.002);  // then silent
}

TEST(Speaker, ACutSilencesWhatWasQueued) {
  Speaker speaker(kRate);
  speaker.Schedule(ToneOf(500, 0, 320));
  speaker.Cut(50'000'000);
  const auto wave = Render(speaker, 9600);
  EXPECT_GT(Loudness(wave, 480, 2400), 0.01);
  EXPECT_LT(Loudness(wave, 4800, 9600), 0.002);
}

}  // namespace
}  // namespace moonbarr
