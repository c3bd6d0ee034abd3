/*
 * Passes each block's planned tones to the voice and counts unbroken silence.
 */
#include "speaker/speaker.h"

namespace moonbarr {

Speaker::Speaker(int sampleRate, std::int64_t latencyNs)
    : sampleRate_(sampleRate), timeline_(sampleRate, latencyNs), voice_(sampleRate) {}

void Speaker::Render(float* out, int count, std::int64_t now) {
  const auto& stretches = timeline_.Plan(count, now);
  voice_.Render(out, count, stretches);
  silentSamples_ = stretches.empty() && voice_.Resting() ? silentSamples_ + count : 0;
}

bool Speaker::MayRest() const {
  // A tone scheduled since the last block has not reset the count, hence Empty().
  return silentSamples_ >= sampleRate_ && timeline_.Empty();
}

}  // namespace moonbarr
