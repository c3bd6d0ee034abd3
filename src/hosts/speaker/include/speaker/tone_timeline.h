// Places the tones of the game's tone queue on the samples of an audio device. Each tone
// begins at the sample its game time falls on, a fixed latency behind the game (see
// AudioClock). A tone that arrives after its first samples were already handed to the device
// plays late but whole, never cut short or dropped; the tones queued behind it follow it
// without a gap, and the delay is made up at the next silence. Plain C++, no threads: the
// caller schedules and plans from one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "machine/host.h"
#include "speaker/audio_clock.h"

namespace moonbarr {

// The samples of a block that one audible tone covers.
struct Stretch {
  int begin = 0;  // the first sample, counted in the block
  int end = 0;    // one past the last
  int divisor = 0;
  std::uint64_t tone = 0;  // which tone: the number of tones scheduled before it
};

class ToneTimeline {
 public:
  ToneTimeline(int sampleRate, std::int64_t latencyNs);

  // The tones as the queue schedules them, and a cut that silences them from a moment on.
  void Schedule(const ToneEvent& tone);
  void SilenceFrom(std::int64_t at);

  // The stretches, in order, that the tones cover in the next block of count samples,
  // asked for when the game's clock shows now.
  const std::vector<Stretch>& Plan(int count, std::int64_t now);

  // No tone waits or sounds.
  bool Empty() const { return arrived_.empty() && placed_.empty(); }

 private:
  struct Placed {
    ToneEvent tone;
    std::uint64_t id = 0;
    double playStart = 0;  // the game time at which it sounds, later than asked if it came late
    double playEnd = 0;
  };

  // Gives the tones that arrived since the last block their place behind those placed.
  void PlaceArrived();

  AudioClock clock_;
  std::deque<Placed> arrived_;  // scheduled, not yet placed
  std::deque<Placed> placed_;   // placed, not yet finished, in order
  std::vector<Stretch> plan_;
  std::uint64_t scheduled_ = 0;
};

}  // namespace moonbarr
