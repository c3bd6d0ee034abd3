// Keeps the speaker in step with the game clock when an audio device with a clock of its
// own asks for the samples, block by block: it says at which game time each block starts.
// In silence the sound goes straight to where the device's clock puts it; while a tone
// sounds it only speeds up or slows down a little, so that no tone is cut or stretched
// audibly; and a tone that arrives after its start has gone by starts late, whole, instead
// of being lost.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/host.h"

namespace moonbarr {

class SoundClock {
 public:
  explicit SoundClock(int sampleRate) : sampleRate_(sampleRate) {}

  // The tone queue's timeline, as the speaker gets it.
  void ToneScheduled(const ToneEvent& tone);
  void TonesCut(std::int64_t at);

  // The game time of the first sample of the next block of frames; due is the game time
  // the device's clock says it should be.
  std::int64_t NextBlock(std::int64_t due, int frames);

  // True once the last block began this long after every tone ended, none waiting.
  bool SilentFor(std::int64_t ns) const;

 private:
  const int sampleRate_;
  bool started_ = false;
  std::int64_t position_ = 0;       // the game time of the last block's first sample
  std::int64_t blockNs_ = 0;        // the last block's length
  std::int64_t soundingUntil_ = 0;  // the end of the tones that have begun
  std::deque<ToneEvent> waiting_;   // audible tones that have not begun
};

}  // namespace moonbarr
