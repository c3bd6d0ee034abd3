#include "speaker/tone_timeline.h"

#include <algorithm>
#include <cmath>

namespace moonbarr {

ToneTimeline::ToneTimeline(int sampleRate, std::int64_t latencyNs)
    : clock_(sampleRate, latencyNs) {}

void ToneTimeline::Schedule(const ToneEvent& tone) {
  Placed arrival;
  arrival.tone = tone;
  arrival.id = scheduled_++;
  arrived_.push_back(arrival);
}

void ToneTimeline::SilenceFrom(std::int64_t at) {
  // The tones follow one another, so those that start from the cut on are the last ones, and
  // at most the last tone left sounds across it.
  for (auto* tones : {&arrived_, &placed_}) {
    while (!tones->empty() && tones->back().tone.start >= at) tones->pop_back();
  }
  if (!arrived_.empty()) {
    arrived_.back().tone.end = std::min(arrived_.back().tone.end, at);
  } else if (!placed_.empty() && placed_.back().tone.end > at) {
    Placed& last = placed_.back();
    last.playEnd = last.playStart + static_cast<double>(at - last.tone.start);
    last.tone.end = at;
  }
}

void ToneTimeline::PlaceArrived() {
  // The first sample not yet handed to the device.
  const double cursor = clock_.TimeOf(0);
  for (Placed& arrival : arrived_) {
    double start = std::max(static_cast<double>(arrival.tone.start), cursor);
    if (!placed_.empty()) start = std::max(start, placed_.back().playEnd);
    arrival.playStart = start;
    arrival.playEnd = start + static_cast<double>(arrival.tone.end - arrival.tone.start);
    placed_.push_back(arrival);
  }
  arrived_.clear();
}

const std::vector<Stretch>& ToneTimeline::Plan(int count, std::int64_t now) {
  // The clock may start afresh only while no tone has its place, so that none is broken or
  // jumped over; the tones that arrive meanwhile are placed by the fresh clock.
  clock_.Advance(count, now, placed_.empty());
  PlaceArrived();

  // A sample belongs to a tone when its game time lies in [playStart, playEnd).
  const double start = clock_.TimeOf(0);
  const double step = clock_.Step();
  const auto sampleAt = [&](double t) {
    return static_cast<int>(std::clamp(std::ceil((t - start) / step), 0.0, double(count)));
  };
  plan_.clear();
  for (const Placed& placed : placed_) {
    const int begin = sampleAt(placed.playStart);
    if (begin >= count) break;
    const int end = sampleAt(placed.playEnd);
    if (end > begin && placed.tone.audible()) {
      plan_.push_back({begin, end, placed.tone.divisor, placed.id});
    }
  }
  while (!placed_.empty() && placed_.front().playEnd <= clock_.NextTime()) placed_.pop_front();
  return plan_;
}

}  // namespace moonbarr
