// The computer at the keyboard of the headless host: which waits it answers, and whole
// series it plays alone.
#include <gtest/gtest.h>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "hosting/key_feeder.h"
#include "support/fresh_battlefield.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(KeyFeeder, TheComputerTypesAtItsOwnWaitsAndTheScriptAtThePersons) {
  test::QuietHost host;
  test::FreshBattlefield(host, 4);
  // Level 0 leaves gun 1 to the script and level 2 gives gun 2 to the computer.
  KeyFeeder feeder(test::Keys("a b"), Computer(LevelsOf(0, 2), 4));
  // Sets the global game state to the wanted wait and player, so that the feeder can be asked
  // without running a game. Both fields must be set before DescribeKeyWait reads them.
  const auto next = [&](KeyWait wait, int player) {
    state.keyWait = wait;
    state.currentPlayer = static_cast<Int16>(player);
    return feeder.Next(DescribeKeyWait(state));
  };
  const auto person = next(KeyWait::Aiming, 1);
  ASSERT_TRUE(person);
  EXPECT_FALSE(person->fromComputer);
  EXPECT_EQ(person->key, (KeyPress{'a', 0}));
  const auto computer = next(KeyWait::Aiming, 2);
  ASSERT_TRUE(computer);
  EXPECT_TRUE(computer->fromComputer);
  EXPECT_GT(computer->thinkNs, 0);
  EXPECT_EQ(next(KeyWait::AnotherRound, 2)->key, (KeyPress{'b', 0}));  // the person's question
  EXPECT_TRUE(feeder.Done());
  // The farewell belongs to the person even while player 2 is current, and with the script used up
  // there is no key for it.
  EXPECT_FALSE(next(KeyWait::FarewellKey, 2));
  EXPECT_TRUE(next(KeyWait::Aiming, 2));  // the computer goes on after the script
}

TEST(ComputerPlay, BothGunsPlayATenGameSeriesToTheRating) {
  for (const auto& [levels, seed] :
       {std::pair{LevelsOf(1, 3), 31U}, std::pair{LevelsOf(2, 2), 32U}}) {
    HeadlessHost host(KeyFeeder(test::Keys("5 space"), Computer(levels, seed)), "", "");
    RunConfig config;
    config.seed = seed;
    EXPECT_EQ(RunGame(host, config).status, 0) << seed;
    EXPECT_EQ(state.gameNumber, 10) << seed;
    // The wins add up to the number of games, so each of the ten games must have ended with a
    // winner.
    EXPECT_EQ(state.gamesWon[1] + state.gamesWon[2], 10) << seed;
    EXPECT_EQ(state.keyWait, KeyWait::FarewellKey) << seed;
  }
}

}  // namespace
}  // namespace moonbarr
