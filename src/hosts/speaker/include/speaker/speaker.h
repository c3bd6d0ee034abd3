// A PC speaker for an audio device: the game's tones placed on the device's samples (see
// ToneTimeline) and sounded (see SpeakerVoice). It tells its host when the device may rest.
// Plain C++ and no threads: the host calls it from one thread at a time.
#pragma once

#include <cstdint>

#include "machine/host.h"
#include "speaker/speaker_voice.h"
#include "speaker/tone_timeline.h"

namespace moonbarr {

class Speaker {
 public:
  // latencyNs: how far behind the game the sound plays; at least one block of samples and
  // the wobble of the moments at which the device asks for them.
  Speaker(int sampleRate, std::int64_t latencyNs);

  void Schedule(const ToneEvent& tone) { timeline_.Schedule(tone); }
  void SilenceFrom(std::int64_t at) { timeline_.SilenceFrom(at); }

  // Fills the next block of count samples, asked for when the game's clock shows now.
  void Render(float* out, int count, std::int64_t now);

  // About a second has passed in silence and no tone waits: the device may rest (paused or
  // closed) until the next tone is scheduled. Its next request, however late, then starts
  // the clock afresh, so the tone keeps its latency.
  bool MayRest() const;

 private:
  const int sampleRate_;
  ToneTimeline timeline_;
  SpeakerVoice voice_;
  std::int64_t silentSamples_ = 0;
};

}  // namespace moonbarr
