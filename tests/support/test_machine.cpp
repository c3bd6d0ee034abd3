/*
 * Runs the machine without real time or a person. TestHost's clock moves when something sleeps,
 * its keys come from a parsed script, and the recording sink keeps the tones for the test to
 * examine. ToneOf and ToneUnits convert between units and nanoseconds in opposite directions.
 */
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "machine/key_script.h"
#include "machine/pc_timing.h"
#include "machine/program_exit.h"

namespace moonbarr::test {

std::vector<KeyPress> Keys(const std::string& script) {
  std::string error;
  const auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys) << error;
  return keys ? *keys : std::vector<KeyPress>{};
}

std::vector<int> RecordingToneSink::Frequencies(std::size_t from) const {
  std::vector<int> result;
  for (std::size_t i = from; i < tones.size(); ++i) result.push_back(tones[i].frequency);
  return result;
}

void TestHost::SleepUntil(std::int64_t deadline) {
  // A deadline already past leaves the clock alone, so time does not run backwards.
  if (deadline > now_) now_ = deadline;
}

void TestHost::WaitForKey() {
  ++keyWaits;
  if (next_ == keys_.size()) throw ProgramExit(kExitKeysUsedUp);
  Keyboard().Push(keys_[next_++]);
}

TestMachine::TestMachine(const std::string& keys, std::uint32_t seed, const std::string& tail)
    : host(Keys(keys)) {
  config.seed = seed;
  config.commandTail = tail;
  // The sink is set before the start, and it points into this very object.
  config.toneSink = &sound;
  StartMachine(host, config);
}

void ExpectRefused(const std::function<void()>& illegal) {
  try {
    // Only ProgramExit is caught; another exception goes on to the test framework.
    illegal();
    ADD_FAILURE() << "no error";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), kExitCannotRun);
    EXPECT_NE(std::string(exit.what()).find("illegal function call"), std::string::npos);
  }
}

std::int64_t ToneUnits(const ToneEvent& tone) {
  // Nanoseconds become timer cycles, then units; rounding absorbs the fraction lost when the times
  // were made whole nanoseconds.
  return std::llround(static_cast<double>(tone.end - tone.start) * kTimerHz /
                      (static_cast<double>(kCyclesPerUnit) * kNsPerSecond));
}

ToneEvent ToneOf(int frequency, std::int64_t start, std::int64_t units) {
  ToneEvent tone;
  tone.start = start;
  tone.end = start + CyclesToNs(units * kCyclesPerUnit);
  tone.frequency = frequency;
  tone.divisor = frequency >= 20000
                     ? 0
                     : static_cast<int>(std::nearbyint(static_cast<double>(kTimerHz) / frequency));
  return tone;
}

}  // namespace moonbarr::test
