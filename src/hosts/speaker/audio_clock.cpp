#include "speaker/audio_clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/pc_timing.h"

namespace moonbarr {

namespace {

// The loop's bandwidth: narrow enough that requests wobbling by a whole block barely move
// the tones, wide enough to take up a device that runs 1 % fast within a few seconds.
constexpr double kLoopHz = 0.1;
// The device's pace is believed within this fraction of its nominal rate...
constexpr double kMaxPaceError = 0.03;
// ...and a block's samples are stretched or squeezed by at most this fraction to catch up.
constexpr double kMaxCatchUp = 0.02;

}  // namespace

AudioClock::AudioClock(int sampleRate, std::int64_t latencyNs)
    : nominalStep_(static_cast<double>(kNsPerSecond) / sampleRate),
      latency_(static_cast<double>(latencyNs)),
      perSample_(nominalStep_),
      step_(nominalStep_) {}

void AudioClock::Advance(int count, std::int64_t now, bool mayRestart) {
  if (count <= 0) return;
  const double due = static_cast<double>(now) - latency_;
  double error = due - next_;
  // Further out of step than the whole latency, the device has rested or stalled: more than
  // its wobble could explain.
  if (!started_ || (mayRestart && std::fabs(error) > latency_)) {
    started_ = true;
    next_ = due;
    error = 0;
  }
  // A second-order delay-locked loop: the block's length takes a share of the error, and the
  // learnt pace a smaller share, so that a steady drift leaves no error behind.
  const double blockNs = count * nominalStep_;
  const double omega = 2 * std::numbers::pi * kLoopHz * blockNs / kNsPerSecond;
  perSample_ = std::clamp(perSample_ + omega * omega * error / count,
                          nominalStep_ * (1 - kMaxPaceError), nominalStep_ * (1 + kMaxPaceError));
  const double catchUp = std::clamp(std::numbers::sqrt2 * omega * error, -kMaxCatchUp * blockNs,
                                    kMaxCatchUp * blockNs);
  blockStart_ = next_;
  step_ = perSample_ + catchUp / count;
  next_ = blockStart_ + step_ * count;
}

}  // namespace moonbarr
