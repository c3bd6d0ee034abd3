#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "machine/pc_timing.h"
#include "speaker/sound_clock.h"

namespace moonbarr {
namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 128;
constexpr std::int64_t kBlock = std::int64_t{kFrames} * kNsPerSecond / kRate;
constexpr std::int64_t kMs = 1'000'000;
// How far behind the game the sound plays, so that a tone queued now is not yet due.
constexpr std::int64_t kLatency = 40 * kMs;

ToneEvent Tone(std::int64_t start, std::int64_t length, int divisor = 298) {
  return {start, start + length, 4000, divisor};
}

// What the game queues in a few seconds: 160 key clicks 100 ms apart, a rising tone of 50
// notes without a gap, and a tune of notes and rests.
std::vector<ToneEvent> ScriptedRun() {
  std::vector<ToneEvent> tones;
  for (int i = 0; i < 160; ++i) tones.push_back(Tone(i * 100 * kMs, 1'700'000));
  std::int64_t at = 16'100 * kMs;
  for (int i = 0; i < 50; ++i, at += 20 * kMs) tones.push_back(Tone(at, 20 * kMs, 2000 - 30 * i));
  for (int i = 0; i < 8; ++i, at += 200 * kMs) {
    tones.push_back(Tone(at, 150 * kMs, 1500 + 100 * i));
    tones.push_back(Tone(at + 150 * kMs, 50 * kMs, 0));  // a rest
  }
  return tones;
}

struct Block {
  std::int64_t due;    // where the device's clock, without its jitter, puts the block
  std::int64_t start;  // where the sound clock puts it
};

// A device whose clock runs at the given pace against the game's and jitters by up to
// the given time asks for blocks; each tone reaches the clock when the game queues it, at
// its start, and so latency before it is due.
std::vector<Block> Play(const std::vector<ToneEvent>& tones, double pace, std::int64_t jitter) {
  SoundClock clock(kRate);
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int64_t> shake(-jitter, jitter);
  std::vector<Block> blocks;
  std::size_t queued = 0;
  const std::int64_t end = tones.back().end + kLatency + 100 * kMs;
  for (std::int64_t k = 0;; ++k) {
    const auto due = static_cast<std::int64_t>(static_cast<double>(k * kBlock) * pace) - kLatency;
    if (due > end) break;
    while (queued < tones.size() && tones[queued].start <= due + kLatency) {
      clock.ToneScheduled(tones[queued++]);
    }
    blocks.push_back({due, clock.NextBlock(due + (jitter ? shake(random) : 0), kFrames)});
  }
  return blocks;
}

TEST(SoundClock, EveryToneIsHeardWholeAndOnTimeWhateverTheDevicesClock) {
  const std::vector<ToneEvent> tones = ScriptedRun();
  struct Device {
    const char* name;
    double pace;
    std::int64_t jitter;
  };
  for (const Device& device : {Device{"1 % fast", 1.01, 0}, Device{"1 % slow", 0.99, 0},
                               Device{"jittering by a block", 1.0, kBlock}}) {
    const std::vector<Block> blocks = Play(tones, device.pace, device.jitter);
    for (const ToneEvent& tone : tones) {
      if (!tone.audible()) continue;
      std::int64_t heard = 0;
      const Block* first = nullptr;
      for (const Block& block : blocks) {
        const std::int64_t from = std::max(block.start, tone.start);
        const std::int64_t to = std::min(block.start + kBlock, tone.end);
        if (to <= from) continue;
        heard += to - from;
        if (!first) first = &block;
      }
      ASSERT_NE(first, nullptr) << device.name << ": the tone at " << tone.start << " is lost";
      // A tone may lose or gain one pace step per block it spans, nothing more.
      EXPECT_GE(heard, (tone.end - tone.start) * 98 / 100) << device.name << " " << tone.start;
      // Where the device plays the block that begins the tone, against where the block is.
      EXPECT_LE(std::abs(first->due - first->start), kBlock + device.jitter)
          << device.name << ": the tone at " << tone.start << " starts off its time";
    }
  }
}

TEST(SoundClock, ALateToneStartsLateAndWhole) {
  SoundClock clock(kRate);
  std::int64_t due = 0;
  for (; due < 100 * kMs; due += kBlock) clock.NextBlock(due, kFrames);
  // A beep due 30 ms ago arrives only now, in silence: the sound goes back for it...
  const ToneEvent beep = Tone(due - 30 * kMs, 5 * kMs);
  clock.ToneScheduled(beep);
  EXPECT_EQ(clock.NextBlock(due, kFrames), beep.start);
  // ...plays it at its own pace, hurrying by no more than the pace allows...
  EXPECT_NEAR(clock.NextBlock(due + kBlock, kFrames), beep.start + kBlock, kBlock / 100);
  // ...and once it has ended, is back where the device's clock is.
  EXPECT_EQ(clock.NextBlock(due + 2 * kBlock, kFrames), due + 2 * kBlock);
}

TEST(SoundClock, SilenceIsNoticedAndACutEndsATone) {
  SoundClock clock(kRate);
  clock.ToneScheduled(Tone(0, 1000 * kMs));
  clock.NextBlock(0, kFrames);
  clock.TonesCut(kMs);  // a tone of length 0 silences the speaker
  EXPECT_EQ(clock.NextBlock(600 * kMs, kFrames), 600 * kMs);  // silence again: no catching up
  EXPECT_FALSE(clock.SilentFor(1000 * kMs));
  clock.NextBlock(1010 * kMs, kFrames);
  EXPECT_TRUE(clock.SilentFor(1000 * kMs));
  clock.ToneScheduled(Tone(1100 * kMs, kMs));
  EXPECT_FALSE(clock.SilentFor(1000 * kMs));
}

}  // namespace
}  // namespace moonbarr
