// The run a command line plans over the kept settings.
#include "hosting/run_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace moonbarr {
namespace {

TEST(RunPlan, TheCommandLinesSettingsWinOverTheKeptOnesForTheRun) {
  Settings kept;
  kept.volume = 30;
  kept.computer = "left";
  kept.level = 3;
  kept.rumble = false;
  struct Case {
    std::vector<std::string> args;
    std::function<void(Settings&)> changes;  // what the run's settings change from the kept
    std::pair<int, int> computer;  // its level at the left and the right gun, 0 for a person
  };
  const auto same = [](Settings&) {};
  const Case cases[] = {
      {{}, same, {3, 0}},
      {{"--mute", "--fullscreen", "--integer-scale"},
       [](Settings& s) {
         s.sound = false;
         s.fullscreen = true;
         s.integerScale = true;
       },
       {3, 0}},
      {{"--volume", "70"}, [](Settings& s) { s.volume = 70; }, {3, 0}},
      // The computer given alone plays at the default level, as --help says.
      {{"--computer", "right"},
       [](Settings& s) {
         s.computer = "right";
         s.level = kDefaultLevel;
       },
       {0, kDefaultLevel}},
      {{"--level", "1", "--computer", "both"},
       [](Settings& s) {
         s.computer = "both";
         s.level = 1;
       },
       {1, 1}},
      {{"--computer", "none"},
       [](Settings& s) {
         s.computer = "none";
         s.level = kDefaultLevel;
       },
       {0, 0}},
      // The kept opponent plays only where the person plays at this keyboard.
      {{"--keys", "5"}, same, {0, 0}},
      {{"--host"}, same, {0, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.args, error);
    ASSERT_TRUE(line) << error;
    PlanError refused;
    const auto plan = PlanRun(*line, kept, kHeadlessClock, refused);
    ASSERT_TRUE(plan) << refused.line;
    Settings expected = kept;
    c.changes(expected);
    const std::string named = c.args.empty() ? "nothing" : c.args[0];
    EXPECT_EQ(plan->settings, expected) << named;
    const auto levels = plan->computer.value_or(LevelsOf(0, 0));
    EXPECT_EQ(std::make_pair(levels[1], levels[2]), c.computer) << named;
  }
}

}  // namespace
}  // namespace moonbarr
