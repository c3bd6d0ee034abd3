// A machine on a virtual clock, for tests: keys are typed from a list, one at each key
// wait, and every tone is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"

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

// Every wait passes at once; at each key wait the next key of the list is typed, and with
// none left the run stops as a headless run does, with exit status 3.
class TestHost : public Host {
 public:
  explicit TestHost(std::vector<KeyPress> keys) : keys_(std::move(keys)) {}
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey() override;
  int keyWaits = 0;

 private:
  std::vector<KeyPress> keys_;
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
};

struct TestMachine {
  // keys: a key script; the machine starts with the given seed and command tail.
  explicit TestMachine(const std::string& keys = "", std::uint32_t seed = 1,
                       const std::string& tail = "");
  // The configuration the machine was started with, tone sink included.
  RunConfig config;
  TestHost host;
  RecordingToneSink sound;
};

// The key presses of a key script.
std::vector<KeyPress> Keys(const std::string& script);

// Expects the call to stop the program as a refused service argument does: status 1.
void ExpectRefused(const std::function<void()>& illegal);

// The length of a tone in units of 1/32 clock tick.
std::int64_t ToneUnits(const ToneEvent& tone);

// A tone of the tone queue's timeline, as the queue would schedule it: frequency Hz (20000
// and above a rest) from start (nanoseconds) for a number of units of 1/32 clock tick.
ToneEvent ToneOf(int frequency, std::int64_t start, std::int64_t units);

}  // namespace moonbarr::test
