#include "speaker/speaker_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/pc_timing.h"

namespace moonbarr {

namespace {

constexpr double kLowPassHz = 7000;
constexpr double kEnvelopeSeconds = 0.001;
constexpr double kDcBlockerPole = 0.995;
// Below this every part of the voice has died away: some 190 dB under the full level, far
// above the subnormal numbers that would make each silent sample cost many times more.
constexpr double kDiedAway = 1e-9;

// The correction that takes the alias out of a step of the square wave.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

SpeakerVoice::SpeakerVoice(int sampleRate, float volume)
    : sampleRate_(sampleRate),
      volume_(volume),
      lowPassGain_(1 - std::exp(-2 * std::numbers::pi * kLowPassHz / sampleRate)),
      fade_(1 - std::exp(-1 / (kEnvelopeSeconds * sampleRate))) {}

void SpeakerVoice::Render(float* out, int count, std::span<const Stretch> stretches) {
  int at = 0;
  for (const Stretch& stretch : stretches) {
    Sound(out + at, stretch.begin - at, 0);
    Sound(out + stretch.begin, stretch.end - stretch.begin, stretch.divisor);
    at = stretch.end;
  }
  Sound(out + at, count - at, 0);
}

void SpeakerVoice::Sound(float* out, int count, int divisor) {
  if (divisor == 0 && resting_) {
    std::fill(out, out + count, 0.0F);
    return;
  }
  // A silence lets the last tone fade out rather than stop it on a step.
  if (divisor != 0) {
    divisor_ = divisor;
    resting_ = false;
  }
  const double target = divisor != 0 ? 1 : 0;
  const double dt = static_cast<double>(kTimerHz) / divisor_ / sampleRate_;
  for (int i = 0; i < count; ++i) {
    double wave = phase_ < 0.5 ? 1 : -1;
    const double opposite = phase_ < 0.5 ? phase_ + 0.5 : phase_ - 0.5;
    wave += PolyBlep(phase_, dt) - PolyBlep(opposite, dt);
    phase_ += dt;
    if (phase_ >= 1) phase_ -= 1;
    envelope_ += (target - envelope_) * fade_;
    lowPass_ += (wave * envelope_ - lowPass_) * lowPassGain_;
    const double blocked = lowPass_ - lastInput_ + kDcBlockerPole * lastOutput_;
    lastInput_ = lowPass_;
    lastOutput_ = blocked;
    out[i] = static_cast<float>(blocked * volume_);
    if (divisor == 0 && envelope_ < kDiedAway && std::fabs(lowPass_) < kDiedAway &&
        std::fabs(blocked) < kDiedAway) {
      // Died away: start the next tone from rest, and fill the silence plainly.
      resting_ = true;
      divisor_ = 0;
      phase_ = envelope_ = lowPass_ = lastInput_ = lastOutput_ = 0;
      std::fill(out + i + 1, out + count, 0.0F);
      return;
    }
  }
}

}  // namespace moonbarr
