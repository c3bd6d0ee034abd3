#include "speaker/speaker.h"

#include <cmath>

#include "machine/pc_timing.h"

namespace moonbarr {

namespace {

constexpr double kLowPassHz = 7000;
constexpr double kEnvelopeSeconds = 0.001;
constexpr double kDcBlockerPole = 0.995;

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

Speaker::Speaker(int sampleRate, float volume) : sampleRate_(sampleRate), volume_(volume) {}

void Speaker::Schedule(const ToneEvent& tone) {
  std::lock_guard lock(mutex_);
  tones_.push_back(tone);
}

void Speaker::Cut(std::int64_t at) {
  std::lock_guard lock(mutex_);
  while (!tones_.empty() && tones_.back().start >= at) tones_.pop_back();
  if (!tones_.empty() && tones_.back().end > at) tones_.back().end = at;
}

const ToneEvent* Speaker::ToneAt(std::int64_t t) {
  while (!tones_.empty() && tones_.front().end <= t) tones_.pop_front();
  if (tones_.empty() || tones_.front().start > t || !tones_.front().audible()) return nullptr;
  return &tones_.front();
}

void Speaker::Render(float* out, int count, std::int64_t start) {
  std::lock_guard lock(mutex_);
  const double lowPass = 1 - std::exp(-2 * M_PI * kLowPassHz / sampleRate_);
  const double fade = 1 - std::exp(-1 / (kEnvelopeSeconds * sampleRate_));
  for (int i = 0; i < count; ++i) {
    const std::int64_t t = start + i * kNsPerSecond / sampleRate_;
    const ToneEvent* tone = ToneAt(t);
    // A silence lets the last tone fade out rather than stop it on a step.
    if (tone) divisor_ = tone->divisor;
    double wave = 0;
    if (divisor_ != 0) {
      const double frequency = static_cast<double>(kTimerHz) / divisor_;
      const double dt = frequency / sampleRate_;
      wave = phase_ < 0.5 ? 1 : -1;
      wave += PolyBlep(phase_, dt) - PolyBlep(std::fmod(phase_ + 0.5, 1.0), dt);
      phase_ = std::fmod(phase_ + dt, 1.0);
    }
    envelope_ += ((tone ? 1.0 : 0.0) - envelope_) * fade;
    lowPass_ += (wave * envelope_ - lowPass_) * lowPass;
    const double blocked = lowPass_ - lastInput_ + kDcBlockerPole * lastOutput_;
    lastInput_ = lowPass_;
    lastOutput_ = blocked;
    out[i] = static_cast<float>(blocked * volume_);
  }
}

}  // namespace moonbarr
