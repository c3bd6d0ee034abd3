// What the play session tells its host of each key wait: whose keys answer it, so that a
// host shows only the controls the person can use there.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "computer/computer.h"
#include "flow/run_game.h"
#include "hosting/host_effects.h"
#include "hosting/key_feeder.h"
#include "hosting/pad_board.h"
#include "hosting/play_session.h"
#include "machine/program_exit.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

// A host without a person: the run's own keys go at once, and the person's first wait ends
// the run. It notes what the session says of each wait.
class NotingHost final : public GameHost, public NoEffects, public SessionClock {
 public:
  NotingHost(std::vector<KeyPress> script, std::optional<Computer> computer)
      : session_(*this, *this, pads_, Settings{}, 1,
                 KeyFeeder(std::move(script), std::move(computer))) {}

  // GameHost.
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override { now_ = std::max(now_, deadline); }
  void WaitForKey(const KeyWaitInfo& wait) override { session_.WaitForKey(wait, now_); }
  void MachineStarted(const MachineView& machine) override { session_.MachineStarted(machine); }
  void MachineStopped() override { session_.MachineStopped(); }
  // SessionClock.
  void Rest(std::int64_t deadline) override { now_ = std::max(now_, deadline); }
  void Wake() override {}
  bool paced() const override { return false; }
  void PersonAwaited() override { throw ProgramExit(kExitKeysUsedUp); }
  // HostEffects.
  void ShowKeyWait(const KeyWaitInfo& wait, PersonsKeys keys) override {
    told.emplace_back(wait.kind, keys);
  }

  std::vector<std::pair<KeyWait, PersonsKeys>> told;

 private:
  PadBoard pads_;
  PlaySession session_;
  std::int64_t now_ = 0;
};

TEST(PersonsKeys, TheScriptsWaitsTakeNoneTheComputersOnlyEscAndF1) {
  // Seed 18: the computer's right gun moves first; the script answers the speed question.
  NotingHost host(test::Keys("9"), Computer(LevelsOf(0, 3), 18));
  RunConfig config;
  config.seed = 18;
  EXPECT_EQ(RunGame(host, config).status, kExitKeysUsedUp);
  ASSERT_GE(host.told.size(), 3U);
  EXPECT_EQ(host.told.front(), std::make_pair(KeyWait::SpeedQuestion, PersonsKeys::kNone));
  for (std::size_t i = 1; i + 1 < host.told.size(); ++i) {
    EXPECT_EQ(host.told[i], std::make_pair(KeyWait::Aiming, PersonsKeys::kEscAndF1)) << i;
  }
  EXPECT_EQ(host.told.back(), std::make_pair(KeyWait::Aiming, PersonsKeys::kAll));
}

}  // namespace
}  // namespace moonbarr
