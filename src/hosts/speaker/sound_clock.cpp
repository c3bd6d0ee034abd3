#include "speaker/sound_clock.h"

#include <algorithm>

#include "machine/pc_timing.h"

namespace moonbarr {

namespace {

// How much faster or slower than the device the sound may run while a tone sounds:
// 1 % moves a pitch by a sixth of a semitone, which no one hears, and catches up with a
// drift of a few milliseconds within a few tenths of a second.
constexpr std::int64_t kMaxPacePerCent = 1;
// The share of the distance to the device's clock made up at each block.
constexpr std::int64_t kCatchUpShare = 8;

}  // namespace

void SoundClock::ToneScheduled(const ToneEvent& tone) {
  if (tone.audible()) waiting_.push_back(tone);
}

void SoundClock::TonesCut(std::int64_t at) {
  while (!waiting_.empty() && waiting_.back().start >= at) waiting_.pop_back();
  if (!waiting_.empty()) waiting_.back().end = std::min(waiting_.back().end, at);
  soundingUntil_ = std::min(soundingUntil_, at);
}

std::int64_t SoundClock::NextBlock(std::int64_t due, int frames) {
  std::int64_t next = position_ + blockNs_;
  if (started_ && next < soundingUntil_) {
    const std::int64_t limit = blockNs_ * kMaxPacePerCent / 100;
    next += std::clamp((due - next) / kCatchUpShare, -limit, limit);
  } else {
    // Silence: go where the device says, back or forth, but never past a tone's start.
    next = due;
    if (!waiting_.empty()) next = std::min(next, waiting_.front().start);
  }
  started_ = true;
  position_ = next;
  blockNs_ = static_cast<std::int64_t>(frames) * kNsPerSecond / sampleRate_;
  while (!waiting_.empty() && waiting_.front().start < next + blockNs_) {
    soundingUntil_ = std::max(soundingUntil_, waiting_.front().end);
    waiting_.pop_front();
  }
  return next;
}

bool SoundClock::SilentFor(std::int64_t ns) const {
  return started_ && waiting_.empty() && position_ - soundingUntil_ >= ns;
}

}  // namespace moonbarr
