// A virtual PC on a virtual clock, for tests: keys are typed from a list, one at each key
// wait, and every tone is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace moonbarr::test {

class RecordingToneSink : public ToneSink {
 public:
  void ToneScheduled(const ToneEvent& tone) override { tones.push_back(tone); }
  void TonesCut(std::int64_t at) override { cuts.push_back(at); }
  // The frequencies of the tones recorded from the given one on.
  std::vector<int> Frequencies(std::size_t from = 0) const;
  std::vector<ToneEvent> tones;
  std::vector<std::int64_t> cuts;
};

struct TestMachine {
  // keys: a key script; the machine starts with the given seed and command tail.
  explicit TestMachine(const std::string& keys = "", std::uint32_t seed = 1,
                       const std::string& tail = "");
  HeadlessHost host;
  RecordingToneSink sound;
};

// Expects the call to stop the program as a refused service argument does: status 1.
void ExpectRefused(const std::function<void()>& illegal);

// The length of a tone in units of 1/32 clock tick.
std::int64_t ToneUnits(const ToneEvent& tone);

// Runs the whole program; returns its exit status (3 when the keys ran out).
int RunWholeProgram(TestMachine& machine);

}  // namespace moonbarr::test
