// Where the game's clock stands at each sample an audio device asks for. The device asks for
// blocks of samples at moments that wobble, and its own clock runs a little fast or slow;
// this clock places each block a fixed latency behind the game and follows the device's pace
// with a delay-locked loop, so that the game time of the samples runs on without jumps and
// without drifting away. Plain C++, no threads: the caller asks from one thread at a time.
#pragma once

#include <cstdint>

namespace moonbarr {

class AudioClock {
 public:
  // latencyNs: how far behind the game the samples play, at least a block and its wobble.
  AudioClock(int sampleRate, std::int64_t latencyNs);

  // Places the next block of count samples, asked for when the game's clock shows now. When
  // the device has fallen further out of step than the latency (it rested, or stalled) and
  // mayRestart is set (no tone has its place), the clock starts afresh from now, keeping the
  // pace it has learnt.
  void Advance(int count, std::int64_t now, bool mayRestart);

  // The game time of sample i of the block last placed.
  double TimeOf(int i) const { return blockStart_ + i * step_; }
  // The game time of the first sample of the block after it.
  double NextTime() const { return next_; }
  // Nanoseconds of game time per sample in the block last placed.
  double Step() const { return step_; }

 private:
  const double nominalStep_;  // nanoseconds per sample at the device's nominal rate
  const double latency_;
  bool started_ = false;
  double perSample_;       // the device's pace as learnt, nanoseconds per sample
  double blockStart_ = 0;  // game time of the block's first sample
  double step_;
  double next_ = 0;  // game time of the next block's first sample
};

}  // namespace moonbarr
