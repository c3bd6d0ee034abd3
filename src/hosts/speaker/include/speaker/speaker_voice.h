// The sound of a PC speaker: a band-limited square wave through a small speaker's gentle
// low-pass and DC blocker, with each tone's boundaries on the exact samples it is given.
// Between tones the last one fades out; once the fade has died away the voice rests, and a
// rest costs no more than filling the block with zeros. Plain C++, no threads.
#pragma once

#include <span>

#include "speaker/tone_timeline.h"

namespace moonbarr {

class SpeakerVoice {
 public:
  explicit SpeakerVoice(int sampleRate, float volume = 0.25F);

  // Fills a block of count samples: the stretches sound, the rest of the block is silence.
  void Render(float* out, int count, std::span<const Stretch> stretches);

  // The output has died away to exact zeros and stays there until the next tone.
  bool Resting() const { return resting_; }

 private:
  // Renders count samples of the tone with the given divisor, or of silence with 0.
  void Sound(float* out, int count, int divisor);

  const int sampleRate_;
  const float volume_;
  const double lowPassGain_;
  const double fade_;
  bool resting_ = true;
  int divisor_ = 0;      // of the tone sounding or fading out
  double phase_ = 0;     // of the square wave, 0..1
  double envelope_ = 0;  // fades in and out over about a millisecond
  double lowPass_ = 0;
  double lastInput_ = 0;  // of the DC blocker
  double lastOutput_ = 0;
};

}  // namespace moonbarr
