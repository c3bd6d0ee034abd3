#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "machine/pc_timing.h"
#include "speaker/speaker.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::ToneOf;

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr std::int64_t kLatencyNs = 2LL * kBlock * kNsPerSecond / kRate;

int SampleAt(std::int64_t ns) {
  return static_cast<int>(ns * kRate / kNsPerSecond);
}

// An audio device that asks for its blocks exactly on time, so that sample n of what it
// has taken sounds game time n / kRate, plus any time it has spent paused.
struct SteadyDevice {
  Speaker speaker{kRate, kLatencyNs};
  std::vector<float> samples;
  std::int64_t pausedNs = 0;

  void Take(int count) {
    const auto from = static_cast<int>(samples.size());
    samples.resize(samples.size() + static_cast<std::size_t>(count));
    for (int at = from; at < from + count; at += kBlock) {
      const std::int64_t now =
          kLatencyNs + pausedNs + static_cast<std::int64_t>(at) * kNsPerSecond / kRate;
      speaker.Render(samples.data() + at, std::min(kBlock, from + count - at), now);
    }
  }
  void TakeUntil(std::int64_t ns) {
    Take(SampleAt(ns - pausedNs) - static_cast<int>(samples.size()));
  }
};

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

double Rms(const std::vector<float>& wave, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += wave[static_cast<std::size_t>(i)] * wave[i];
  return std::sqrt(sum / (to - from));
}

TEST(Speaker, PlaysEachToneAtItsPitchForItsLength) {
  SteadyDevice device;
  const ToneEvent low = ToneOf(1000, 10'000'000, 32);  // one clock tick each
  const ToneEvent high = ToneOf(3000, low.end, 32);
  const ToneEvent rest = ToneOf(20000, high.end, 32);
  for (const ToneEvent& tone : {low, high, rest}) device.speaker.Schedule(tone);
  device.TakeUntil(rest.end + 100'000'000);
  const auto& wave = device.samples;

  const int margin = 200;  // the filters settle within a few milliseconds
  EXPECT_NEAR(Frequency(wave, SampleAt(low.start) + margin, SampleAt(low.end)), 1000, 10);
  EXPECT_NEAR(Frequency(wave, SampleAt(high.start) + margin, SampleAt(high.end)), 3000, 20);
  EXPECT_EQ(Loudness(wave, 0, SampleAt(low.start)), 0);                            // silent before
  EXPECT_GT(Loudness(wave, SampleAt(low.start), SampleAt(low.start) + 48), 0.01);  // starts on time
  EXPECT_LT(Loudness(wave, SampleAt(rest.start) + 960, SampleAt(rest.end)), 0.005);  // a rest
  // A steady tone sounds at -12 dBFS RMS.
  EXPECT_NEAR(Rms(wave, SampleAt(low.start) + margin, SampleAt(low.end)), 0.25, 0.02);
}

TEST(Speaker, OneUnitTonesLastTheirExactLength) {
  SteadyDevice device;
  std::int64_t at = 0;
  for (int i = 0; i < 250; ++i) {
    const ToneEvent tone = ToneOf(37 + (i * 7) % 500, at, 1);
    device.speaker.Schedule(tone);
    at = tone.end;
  }
  const double seconds = static_cast<double>(at) / 1e9;
  EXPECT_NEAR(seconds, 250 / 582.6, 250 / 582.6 * 0.02);
  device.TakeUntil(at + 200'000'000);
  const auto& wave = device.samples;
  EXPECT_GT(Loudness(wave, SampleAt(at) - 480, SampleAt(at)), 0.01);           // still sounding
  EXPECT_LT(Loudness(wave, SampleAt(at) + 4800, SampleAt(at) + 9600), 0.002);  // then silent
}

TEST(Speaker, ACutSilencesWhatWasQueued) {
  for (const bool sounding : {false, true}) {  // cut before the tone began, or while it sounds
    SCOPED_TRACE(sounding);
    SteadyDevice device;
    const ToneEvent first = ToneOf(500, 0, 320);
    device.speaker.Schedule(first);
    device.speaker.Schedule(ToneOf(700, first.end, 32));
    if (sounding) device.TakeUntil(30'000'000);
    device.speaker.SilenceFrom(50'000'000);
    device.TakeUntil(700'000'000);
    const auto& wave = device.samples;
    EXPECT_GT(Loudness(wave, 480, 2400), 0.01);
    EXPECT_LT(Loudness(wave, 4800, static_cast<int>(wave.size())), 0.002);
  }
}

// After a tone the voice dies away to exact zeros, rests, and lets the device pause after
// about a second; a tone in a chain that is only a rest keeps it awake.
TEST(Speaker, FallsSilentToExactZerosAndMayRestAfterASecond) {
  SteadyDevice device;
  const ToneEvent beep = ToneOf(400, 0, 6);
  const ToneEvent pause = ToneOf(20000, beep.end, 16 * 32);  // a rest of 16 ticks, 0.9 s
  const ToneEvent after = ToneOf(800, pause.end, 32);
  for (const ToneEvent& tone : {beep, pause, after}) device.speaker.Schedule(tone);
  device.TakeUntil(pause.end);
  EXPECT_FALSE(device.speaker.MayRest());
  const auto diedAway = static_cast<std::size_t>(SampleAt(beep.end + 200'000'000));
  EXPECT_TRUE(std::all_of(device.samples.begin() + diedAway, device.samples.end(),
                          [](float sample) { return sample == 0; }));

  device.TakeUntil(after.end + 800'000'000);
  EXPECT_FALSE(device.speaker.MayRest());
  device.TakeUntil(after.end + 1'100'000'000);
  EXPECT_TRUE(device.speaker.MayRest());
  device.speaker.Schedule(ToneOf(4000, after.end + 1'100'000'000, 1));
  EXPECT_FALSE(device.speaker.MayRest());
}

// A device that has rested asks again long after its last block: the next tone still plays a
// latency after it was queued, and whole.
TEST(Speaker, ATonePlaysOnTimeAfterTheDeviceHasRested) {
  SteadyDevice device;
  device.speaker.Schedule(ToneOf(1000, 0, 16));
  device.TakeUntil(1'500'000'000);
  ASSERT_TRUE(device.speaker.MayRest());
  const auto rested = static_cast<int>(device.samples.size());
  device.pausedNs = 3'000'000'000;  // the game's clock runs on while the device rests
  const ToneEvent click = ToneOf(4000, 4'510'000'000, 1);
  device.speaker.Schedule(click);
  device.Take(4800);
  const auto& wave = device.samples;
  const int due = rested + SampleAt(click.start - 4'500'000'000);  // no delay after the rest
  EXPECT_EQ(Loudness(wave, rested, due), 0);
  EXPECT_GT(Loudness(wave, due, due + 82), 0.03);  // the whole unit sounds
  EXPECT_LT(Loudness(wave, due + 82 + 480, due + 4800), 0.002);
}

}  // namespace
}  // namespace moonbarr
