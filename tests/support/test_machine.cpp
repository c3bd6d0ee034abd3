#include "support/test_machine.h"

#include <gtest/gtest.h>

#include "game/program.h"
#include "hosts/key_script.h"
#include "platform/pc_timing.h"
#include "platform/program_exit.h"

#include <cmath>

namespace moonbarr::test {

namespace {

std::vector<KeyPress> Keys(const std::string& script) {
  std::string error;
  const auto keys = ParseKeyScript(script, error);
  EXPECT_TRUE(keys) << error;
  return keys ? *keys : std::vector<KeyPress>{};
}

}  // namespace

std::vector<int> RecordingToneSink::Frequencies(std::size_t from) const {
  std::vector<int> result;
  for (std::size_t i = from; i < tones.size(); ++i) result.push_back(tones[i].frequency);
  return result;
}

TestMachine::TestMachine(const std::string& keys, std::uint32_t seed, const std::string& tail)
    : host(Keys(keys), "", "") {
  MachineConfig config;
  config.seed = seed;
  config.commandTail = tail;
  StartMachine(host, config);
  SetToneSink(&sound);
}

void ExpectRefused(const std::function<void()>& illegal) {
  try {
    illegal();
    ADD_FAILURE() << "no error";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), kExitCannotRun);
    EXPECT_NE(std::string(exit.what()).find("illegal function call"), std::string::npos);
  }
}

std::int64_t ToneUnits(const ToneEvent& tone) {
  return std::llround(static_cast<double>(tone.end - tone.start) * kTimerHz /
                      (static_cast<double>(kCyclesPerUnit) * kNsPerSecond));
}

int RunWholeProgram(TestMachine&) {
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.status();
  }
  return -1;
}

}  // namespace moonbarr::test
