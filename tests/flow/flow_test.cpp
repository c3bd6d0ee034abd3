#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/run_game.h"
#include "game/game_state.h"
#include "machine/program_exit.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::TestMachine;
using test::TextAt;

// Runs the whole program on the test machine; returns its exit status (3 when the keys ran
// out).
int RunWholeProgram(TestMachine& machine) {
  return RunGame(machine.host, machine.config).status;
}

// Enough fire keys to end any game: twenty shots empty both armies, and one more key
// answers the out-of-men message. The keys left over fall to the next key wait.
const std::string kPlayAGame = " enter*30 ";

std::string Repeat(const std::string& s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

TEST(Flow, EscInTheFirstTurnGoesStraightToTheFinalRating) {
  TestMachine machine("5 esc space");
  EXPECT_EQ(RunWholeProgram(machine), kExitNormal);
  EXPECT_EQ(state.gameNumber, 1);
  EXPECT_EQ(state.gamesWon[1] + state.gamesWon[2], 0);
  EXPECT_EQ(state.totalCasualties[1] + state.totalCasualties[2], 0);
  // The program ends on a cleared light-grey-on-black text screen.
  EXPECT_EQ(test::CellAt(1, 1).background, 0);
  EXPECT_EQ(CaptureScreen().width, 720);
}

TEST(Flow, F1ResetsTheSceneButKeepsTheGameNumberAndTheMoonPhase) {
  const int firstPlayer = [&] {
    TestMachine probe("5");
    RunWholeProgram(probe);
    return state.currentPlayer;
  }();
  TestMachine reset("5 right*3 up left*50 f1");
  EXPECT_EQ(RunWholeProgram(reset), kExitKeysUsedUp);
  EXPECT_EQ(state.gameNumber, 1);
  EXPECT_FLOAT_EQ(state.moonShadowOffset, 39.5F);
  EXPECT_EQ(state.currentPlayer, firstPlayer);
  EXPECT_EQ(state.gunAngle[firstPlayer], 75);
  EXPECT_EQ(state.gunSpeed[firstPlayer], 300);
  EXPECT_EQ(state.menLeft[1], 100);
  EXPECT_EQ(TextAt(5, 3, 7), "Game  1");
}

TEST(Flow, TenGamesEndWithoutTheQuestion) {
  TestMachine machine("5" + Repeat(kPlayAGame + "y", 9) + kPlayAGame);
  EXPECT_EQ(RunWholeProgram(machine), kExitNormal);
  EXPECT_EQ(state.gameNumber, 10);
  EXPECT_EQ(state.gamesWon[1] + state.gamesWon[2], 10);
  EXPECT_FLOAT_EQ(state.moonShadowOffset, 44 - 10 * 4.5F);
}

TEST(Flow, TheNextGameQuestionTakesYAndNInEitherCaseAndNothingElse) {
  TestMachine machine("5" + kPlayAGame + "x Y" + kPlayAGame + "q 1 esc N space");
  EXPECT_EQ(RunWholeProgram(machine), kExitNormal);
  EXPECT_EQ(state.gameNumber, 2);

  TestMachine lower("5" + kPlayAGame + "y" + kPlayAGame + "n space");
  EXPECT_EQ(RunWholeProgram(lower), kExitNormal);
  EXPECT_EQ(state.gameNumber, 2);
}

TEST(Flow, TheLoserOfAGameMovesFirstInTheNext) {
  for (std::uint32_t seed : {1U, 2U, 3U, 4U}) {
    TestMachine first("5" + kPlayAGame, seed);
    EXPECT_EQ(RunWholeProgram(first), kExitKeysUsedUp);  // waiting at the question
    const int winner = state.currentPlayer;
    TestMachine second("5" + kPlayAGame + "y", seed);
    EXPECT_EQ(RunWholeProgram(second), kExitKeysUsedUp);  // waiting in the first turn
    EXPECT_EQ(state.gameNumber, 2);
    EXPECT_EQ(state.currentPlayer, 3 - winner) << seed;
  }
}

// Twenty shots at the same aim that end nothing empty both armies: the player to move then
// has no men and loses.
TEST(Flow, AGameLostForLackOfMenGoesToTheOtherPlayer) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    TestMachine machine("5 enter*20", seed);
    if (RunWholeProgram(machine) != kExitKeysUsedUp || !state.noMenLeft) continue;
    const int loser = state.currentPlayer;
    EXPECT_EQ(state.menLeft[loser], 0);
    EXPECT_EQ(TextAt(5, 2, 77),
              " You have no men left to shoot your gun!  You lose...           "
              "Press any key");
    EXPECT_TRUE(test::ColouredAt(5, 3, 41, 11 + loser));
    EXPECT_TRUE(test::ColouredAt(5, 44, 11, 9));
    EXPECT_TRUE(test::ColouredAt(5, 55, 24, 4));
    EXPECT_EQ(machine.sound.tones.back().divisor, 1492);  // the standard beep

    TestMachine again("5 enter*20 space", seed);
    EXPECT_EQ(RunWholeProgram(again), kExitKeysUsedUp);  // at the next-game question
    EXPECT_EQ(state.currentPlayer, 3 - loser);
    EXPECT_EQ(state.gamesWon[3 - loser], 1);
    EXPECT_FALSE(state.noMenLeft);
    EXPECT_EQ(state.totalCasualties[loser], state.gameCasualties[loser]);
    EXPECT_EQ(TextAt(11, 34, 14), "Another round?");
    return;
  }
  FAIL() << "no seed ended its first game for lack of men";
}

// What the program says it waits for at each key wait, with the player to move and the scene.
struct Wait {
  KeyWait what;
  int player;
  int scene;
  bool operator==(const Wait&) const = default;
  friend void PrintTo(const Wait& w, std::ostream* out) {
    *out << "{" << static_cast<int>(w.what) << ", " << w.player << ", " << w.scene << "}";
  }
};

class WaitLog : public test::TestHost {
 public:
  using TestHost::TestHost;
  void WaitForKey() override {
    waits.push_back({state.keyWait, state.currentPlayer, state.scenesStarted});
    TestHost::WaitForKey();
  }
  std::vector<Wait> waits;
};

std::vector<Wait> WaitsOf(const std::string& keys, std::uint32_t seed, const std::string& tail) {
  WaitLog host(test::Keys(keys));
  RunConfig config;
  config.seed = seed;
  config.commandTail = tail;
  RunGame(host, config);
  return host.waits;
}

TEST(Flow, EveryKeyWaitSaysWhatItWaitsFor) {
  const std::vector<Wait> opening = WaitsOf("space right enter f1 esc space", 3, "S5");
  ASSERT_EQ(opening.size(), 6U);
  const int p = opening[1].player;
  EXPECT_EQ(opening, (std::vector<Wait>{{KeyWait::StartKey, p, 0},
                                        {KeyWait::Aiming, p, 1},
                                        {KeyWait::Aiming, p, 1},
                                        {KeyWait::Aiming, 3 - p, 1},
                                        {KeyWait::Aiming, 3 - p, 2},  // the same turn after F1
                                        {KeyWait::FarewellKey, 3 - p, 2}}));

  // A game lost for lack of men, then the question and the farewell; equal neighbours merged.
  std::vector<Wait> game = WaitsOf("x 5 enter*20 space n space", 2, "");
  for (Wait& wait : game) wait.player = wait.scene = 0;
  game.erase(std::unique(game.begin(), game.end()), game.end());
  EXPECT_EQ(game, (std::vector<Wait>{{KeyWait::SpeedQuestion, 0, 0},
                                     {KeyWait::Aiming, 0, 0},
                                     {KeyWait::NoMenKey, 0, 0},
                                     {KeyWait::AnotherRound, 0, 0},
                                     {KeyWait::FarewellKey, 0, 0}}));
}

// A host that keeps what each key wait describes, with the final rating's text as the
// screen shows it at the farewell.
class DescribedWaits : public GameHost {
 public:
  explicit DescribedWaits(const std::string& keys) : keys_(test::Keys(keys)) {}
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override { now_ = std::max(now_, deadline); }
  void MachineStarted(const MachineView& machine) override { keyboard_ = &machine.keyboard(); }
  void WaitForKey(const KeyWaitInfo& wait) override {
    waits.push_back(wait);
    if (wait.kind == KeyWait::FarewellKey) {
      for (const int column : {5, 50}) {
        shownRating.push_back(Trimmed(TextAt(13, column + 22, 4)) + " " +
                              Trimmed(TextAt(15, column + 23, 4)) + " " +
                              Trimmed(TextAt(17, column + 22, 3)));
      }
    }
    if (next_ == keys_.size()) throw ProgramExit(kExitKeysUsedUp);
    keyboard_->Push(keys_[next_++]);
  }
  std::vector<KeyWaitInfo> waits;
  std::vector<std::string> shownRating;

 private:
  static std::string Trimmed(const std::string& text) {
    return text.substr(text.find_first_not_of(' '));
  }
  std::vector<KeyPress> keys_;
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
  KeyboardBuffer* keyboard_ = nullptr;
};

TEST(Flow, AKeyWaitCountsTheShotsAndBattlefieldsAndSaysTheFinalRatingAsShown) {
  // Two games, the second left with Esc after a shot and F1.
  DescribedWaits host("5" + kPlayAGame + "y enter f1 esc space");
  RunConfig config;
  config.seed = 4;
  EXPECT_EQ(RunGame(host, config).status, kExitNormal);
  const std::vector<KeyWaitInfo>& waits = host.waits;
  ASSERT_GE(waits.size(), 6U);
  const KeyWaitInfo& farewell = waits.back();
  ASSERT_EQ(farewell.kind, KeyWait::FarewellKey);
  // The second game's shot, F1 and Esc: one shot more, then a new battlefield.
  const KeyWaitInfo& beforeEsc = waits[waits.size() - 2];
  const KeyWaitInfo& beforeF1 = waits[waits.size() - 3];
  const KeyWaitInfo& beforeShot = waits[waits.size() - 4];
  EXPECT_EQ(beforeShot.scenes, 2);
  EXPECT_EQ(beforeF1.shotsFired, beforeShot.shotsFired + 1);
  EXPECT_EQ(beforeF1.scenes, 2);
  EXPECT_EQ(beforeEsc.shotsFired, beforeF1.shotsFired);
  EXPECT_EQ(beforeEsc.scenes, 3);
  EXPECT_EQ(beforeEsc.gameNumber, 2);
  // Every shot of the first game was counted: each cost its gun ten men.
  const KeyWaitInfo& question = waits[waits.size() - 5];
  ASSERT_EQ(question.kind, KeyWait::AnotherRound);
  EXPECT_GT(question.shotsFired, 0);
  EXPECT_EQ(question.gameCasualties[1] + question.gameCasualties[2],
            question.casualties[1] + question.casualties[2]);
  // The rating's words are the screen's.
  ASSERT_EQ(host.shownRating.size(), 2U);
  for (int p = 1; p <= 2; ++p) {
    EXPECT_EQ(std::to_string(farewell.percentWon[p]) + "% " + farewell.casualtyRate[p] + " " +
                  std::to_string(farewell.overallRating[p]),
              host.shownRating[static_cast<std::size_t>(p - 1)]);
  }
  EXPECT_TRUE(waits.front().casualtyRate[1].empty());
}

}  // namespace
}  // namespace moonbarr
