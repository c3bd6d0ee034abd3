// What the virtual PC needs from the world around it. A host supplies time, sleeping
// and key presses; the SDL2 host does so with a real clock and window, the headless
// host with a virtual clock and a key script.
#pragma once

#include <cstdint>

namespace moonbarr {

class Host {
 public:
  virtual ~Host() = default;
  // Monotonic time since the run started, in nanoseconds.
  virtual std::int64_t Now() = 0;
  // Returns once Now() has reached the deadline.
  virtual void SleepUntil(std::int64_t deadline) = 0;
  // Returns once the keyboard buffer holds a key press. Called with the buffer empty.
  virtual void WaitForKey() = 0;
};

// One tone of the tone queue's timeline, in the host's clock.
struct ToneEvent {
  std::int64_t start = 0;
  std::int64_t end = 0;
  int frequency = 0;  // as asked for, in Hz
  int divisor = 0;    // the timer divisor that plays it (0 for a rest)
  bool audible() const { return divisor != 0; }
};

// Receives the timeline of the tone queue as the game fills it.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void ToneScheduled(const ToneEvent& tone) = 0;
  // Every tone is silenced from this moment on (a tone of duration 0 was played).
  virtual void TonesCut(std::int64_t at) = 0;
};

}  // namespace moonbarr
