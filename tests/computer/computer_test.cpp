#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "aim_search.h"
#include "computer/computer.h"
#include "flow/run_game.h"
#include "machine/key_codes.h"
#include "machine/program_exit.h"
#include "shot/shot.h"
#include "support/fresh_battlefield.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

std::string Field(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", value);
  return text;
}

// Plays whole series with the computer on both guns, the person's keys from a script, and
// checks every turn of the computer as it fires: the panel shows the aim it chose, and it
// took no key more than the way there needs.
class WatchedComputer : public Host {
 public:
  WatchedComputer(ComputerLevels levels, std::uint32_t seed, const std::string& personKeys)
      : computer_(levels, seed), personKeys_(test::Keys(personKeys)) {}
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override { now_ = std::max(now_, deadline); }
  void WaitForKey() override {
    if (!computer_.Answers(DescribeKeyWait(state))) {
      if (nextPersonKey_ == personKeys_.size()) throw ProgramExit(kExitKeysUsedUp);
      Keyboard().Push(personKeys_[nextPersonKey_++]);
      return;
    }
    const int p = state.currentPlayer;
    if (state.keyWait == KeyWait::Aiming && keysThisTurn_ == 0) {
      turnStart_ = {state.gunAngle[p], state.gunSpeed[p]};
    }
    const Aim aim = state.keyWait == KeyWait::Aiming ? computer_.PlanShot(state, p) : Aim{};
    const KeyPress key = computer_.NextKey(state).key;
    Keyboard().Push(key);
    if (state.keyWait != KeyWait::Aiming) return;
    ++keysThisTurn_;
    if (key != KeyPress{kCodeEnter, 0}) return;
    ++shots;
    EXPECT_EQ(test::TextAt(1, state.panelColumn[p], 3), Field(aim.angle));
    EXPECT_EQ(test::TextAt(2, state.panelColumn[p], 3), Field(aim.speed));
    EXPECT_EQ((Aim{state.gunAngle[p], state.gunSpeed[p]}), aim);
    const int speedKeys = std::abs(aim.speed - turnStart_.speed);
    EXPECT_EQ(keysThisTurn_,
              std::abs(aim.angle - turnStart_.angle) + speedKeys + (speedKeys > 0) + 1);
    keysThisTurn_ = 0;
  }
  int shots = 0;

 private:
  Computer computer_;
  std::vector<KeyPress> personKeys_;
  std::size_t nextPersonKey_ = 0;
  std::int64_t now_ = 0;
  int keysThisTurn_ = 0;
  Aim turnStart_;
};

TEST(Computer, ItsKeysPutTheAimItChoseOnThePanelAndFire) {
  for (const auto& [levels, seed] : {std::pair{LevelsOf(1, 3), 11U}, std::pair{LevelsOf(2, 2), 12U},
                                     std::pair{LevelsOf(3, 1), 13U}}) {
    WatchedComputer host(levels, seed, "5 space");
    RunConfig config;
    config.seed = seed;
    EXPECT_EQ(RunGame(host, config).status, kExitNormal) << seed;
    EXPECT_EQ(state.gameNumber, 10) << seed;
    EXPECT_GE(host.shots, 10) << seed;
  }
}

// Where a planned shot of the shooter comes down, as the game will fly it.
Landing Planned(Computer& computer, int shooter) {
  const Aim aim = computer.PlanShot(state, shooter);
  return TraceShot(state, shooter, aim.angle, aim.speed);
}

// The shooter fires its planned shot, and the turn comes back to it.
void FireAlone(Computer& computer, int shooter) {
  const Aim aim = computer.PlanShot(state, shooter);
  state.gunAngle[shooter] = aim.angle;
  state.gunSpeed[shooter] = aim.speed;
  computer.Fire(state, shooter);
  FireShot();
  state.currentPlayer = static_cast<Int16>(shooter);
  state.menLeft[1] = state.menLeft[2] = 100;
}

bool NearOwnGun(const Landing& landing, int shooter) {
  return landing.end == Flight::Landed &&
         std::fabs(landing.x - state.gunX[shooter]) < kOwnGunSurroundings;
}

TEST(Computer, NeverAimsAtItsOwnGunsSurroundings) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (const int level : {1, 2, 3}) {
      const int shooter = 1 + static_cast<int>(seed % 2);
      test::QuietHost host;
      test::FreshBattlefield(host, seed);
      // Half the fields under the strongest wind, which blows steep shells back.
      if (seed % 4 < 2) state.windSpeed = shooter == 1 ? -50 : 50;
      state.currentPlayer = static_cast<Int16>(shooter);
      Computer computer(LevelsOf(shooter == 1 ? level : 0, shooter == 2 ? level : 0), seed);
      for (int shot = 0; shot < 6 && state.gamesWon[1] + state.gamesWon[2] == 0; ++shot) {
        const Landing landing = Planned(computer, shooter);
        ASSERT_FALSE(NearOwnGun(landing, shooter))
            << "seed " << seed << " level " << level << " shot " << shot << " x " << landing.x;
        FireAlone(computer, shooter);
      }
    }
  }
}

// Flat ground at height 200, the shooter's gun at 500 and the enemy's at the given distance
// from it toward his side.
void FlatField(int shooter, int enemyDistance) {
  for (int x = 1; x <= 1000; ++x) state.terrainHeight[x] = 200;
  state.plateauHeight[1] = state.plateauHeight[2] = 200;
  state.gunX[shooter] = 500;
  state.gunX[3 - shooter] = static_cast<Int16>(500 + TowardEnemy(shooter) * enemyDistance);
  state.windSpeed = 7;
}

// The enemy standing within its own gun's surroundings, every level leaves him alone; and
// the search itself, sent there, comes down elsewhere.
TEST(Computer, LeavesAnEnemyAloneThatStandsBesideItsOwnGun) {
  for (const int shooter : {1, 2}) {
    test::QuietHost host;
    test::FreshBattlefield(host, 3);
    FlatField(shooter, 20);
    for (const int level : {1, 2, 3}) {
      Computer computer(LevelsOf(level, level), 3);
      const Landing landing = Planned(computer, shooter);
      EXPECT_FALSE(NearOwnGun(landing, shooter)) << shooter << " " << level << " " << landing.x;
    }
    for (const double target : {471.0, 490.0, 500.0, 510.0, 529.0}) {
      const AimedShot shot = FindShot(state, shooter, target, 0);
      EXPECT_FALSE(NearOwnGun(shot.landing, shooter)) << shooter << " " << target;
      EXPECT_FALSE(shot.good);
    }
  }
}

// How far past the enemy's gun a shell came down (below 0 short of it).
double Past(const Landing& landing, int shooter) {
  return (landing.x - state.gunX[3 - shooter]) * TowardEnemy(shooter);
}

TEST(Computer, TheBestAimsCloseAndTheBeginnerBracketsTheGunFromFarOff) {
  for (std::uint32_t seed = 100; seed < 130; ++seed) {
    const int shooter = 1 + static_cast<int>(seed % 2);
    test::QuietHost host;
    test::FreshBattlefield(host, seed);
    state.currentPlayer = static_cast<Int16>(shooter);
    Computer best(LevelsOf(3, 3), seed);
    EXPECT_LT(std::fabs(Past(Planned(best, shooter), shooter)), 12) << seed;

    Computer beginner(LevelsOf(1, 1), seed);
    double miss = Past(Planned(beginner, shooter), shooter);
    EXPECT_GT(std::fabs(miss), 25) << seed;
    // Each later shell lands on the other side of the gun, nearer, until one is close.
    for (int shot = 1; shot < 8 && std::fabs(miss) > 3; ++shot) {
      FireAlone(beginner, shooter);
      const double next = Past(Planned(beginner, shooter), shooter);
      EXPECT_LT(next * miss, 0) << seed << " shot " << shot;
      EXPECT_LT(std::fabs(next), std::fabs(miss)) << seed << " shot " << shot;
      miss = next;
    }
  }
}

TEST(Computer, AnswersOnlyForItsOwnGunsAndTheQuestionsOfASeriesItPlaysAlone) {
  GameState s;
  s.currentPlayer = 2;
  const Computer right(LevelsOf(0, 2), 1);
  const Computer both(LevelsOf(2, 2), 1);
  struct Case {
    KeyWait wait;
    int player;
    bool right;
    bool both;
  };
  const Case cases[] = {
      {KeyWait::StartKey, 2, false, false},    {KeyWait::SpeedQuestion, 2, false, false},
      {KeyWait::Aiming, 1, false, true},       {KeyWait::Aiming, 2, true, true},
      {KeyWait::NoMenKey, 2, false, true},     {KeyWait::AnotherRound, 2, false, true},
      {KeyWait::FarewellKey, 2, false, false},
  };
  for (const Case& c : cases) {
    s.keyWait = c.wait;
    s.currentPlayer = static_cast<Int16>(c.player);
    EXPECT_EQ(right.Answers(DescribeKeyWait(s)), c.right)
        << static_cast<int>(c.wait) << " " << c.player;
    EXPECT_EQ(both.Answers(DescribeKeyWait(s)), c.both)
        << static_cast<int>(c.wait) << " " << c.player;
  }
}

}  // namespace
}  // namespace moonbarr
