// Turns the tone queue's timeline into the sound of a PC speaker: a band-limited square
// wave through a small speaker's gentle low-pass and DC blocker, with tone boundaries on
// the exact samples. Plain C++: the SDL host feeds it from its audio callback.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "machine/host.h"

namespace moonbarr {

class Speaker {
 public:
  explicit Speaker(int sampleRate, float volume = 0.25F);

  // From the game's thread: the tones as the queue schedules them.
  void Schedule(const ToneEvent& tone);
  void Cut(std::int64_t at);

  // From the audio thread: count samples, the first at clock time start (nanoseconds).
  void Render(float* out, int count, std::int64_t start);

 private:
  // The audible tone at clock time t, if any; forgets the tones that have ended.
  const ToneEvent* ToneAt(std::int64_t t);

  const int sampleRate_;
  const float volume_;
  std::mutex mutex_;
  std::deque<ToneEvent> tones_;
  int divisor_ = 0;      // of the tone sounding or fading out
  double phase_ = 0;     // of the square wave, 0..1
  double envelope_ = 0;  // fades in and out over about a millisecond
  double lowPass_ = 0;
  double lastInput_ = 0;  // of the DC blocker
  double lastOutput_ = 0;
};

}  // namespace moonbarr
