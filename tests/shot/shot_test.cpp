/*
 * Checks a shell from launch to impact, and what the impact does to the ground, the men, the turn
 * and the tallies. Some tests step a shell themselves through LaunchShell, MoveShell and StopTest,
 * others call ResolveImpact at a chosen point, and FireShot covers the whole sequence. They all
 * work on one global state, which SetUp rebuilds, and read results from it, from the screen's
 * pixels and from the recorded tones. Player 1 is on the left and player 2 on the right; the
 * current player is the shooter, and after a finished game the winner.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "battlefield/battlefield.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "machine/graphics_services.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "shot/shot.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

// A battlefield of flat ground at the given height, the left gun at 100 and the right at 900.
class Shot : public ::testing::Test {
 protected:
  // The state is global and would carry over from the test before, so it is cleared first. Some
  // tests call this again inside a loop to undo the previous case's losses, craters and change of
  // turn.
  void SetUp() override {
    state = GameState{};
    StartUp();
    InitGraphicsScreen();
    ResetBattlefieldView();
    Flatten(300);
    state.gunX[1] = 100;
    state.gunX[2] = 900;
    state.plateauHeight[1] = 300;
    state.plateauHeight[2] = 300;
    for (int p = 1; p <= 2; ++p) {
      state.menLeft[p] = 100;
      state.gameCasualties[p] = 0;
      state.gunAngle[p] = 75;
      state.gunSpeed[p] = 300;
    }
    state.currentPlayer = 1;
    state.windSpeed = 10;
  }
  static void Flatten(int height) {
    // Columns run from 1 to 1000; slot 0 is not part of the field.
    for (int x = 1; x <= 1000; ++x) state.terrainHeight[x] = static_cast<Int16>(height);
  }
  // The shell of the current player, launched with the angle and speed on the panel.
  static ShellState Launch() {
    const int p = state.currentPlayer;
    return LaunchShell(state, p, state.gunAngle[p], state.gunSpeed[p]);
  }
  // Flies a shell of the current player; returns the number of steps to its stop.
  static int Fly(ShellState& shell) {
    int steps = 0;
    do {
      MoveShell(shell);
      ++steps;
    } while (StopTest(shell, state) == Flight::Airborne);
    return steps;
  }
  test::TestMachine machine;
};

TEST_F(Shot, TheWorkedFlight) {
  state.gunAngle[1] = 45;
  ShellState shell = Launch();
  // The two parts differ a little although the angle is 45. Their squares add up to 900, so a
  // panel speed of 300 launches the shell at 30.
  EXPECT_NEAR(shell.vx, 21.49014, 0.00001);
  EXPECT_NEAR(shell.vy, 20.93260, 0.00001);
  MoveShell(shell);
  EXPECT_NEAR(shell.x, 106.5133, 0.0001);
  EXPECT_NEAR(shell.y, 306.2438, 0.0001);
  EXPECT_NEAR(shell.vx, 21.51113, 0.00001);
  MoveShell(shell);
  EXPECT_NEAR(shell.x, 113.0393, 0.0001);
  EXPECT_NEAR(shell.y, 312.4156, 0.0001);
  // Two of the 124 steps were made by hand above. 37.2 / 124 gives 0.3 units of time a step.
  EXPECT_EQ(Fly(shell), 124 - 2);
  EXPECT_GT(shell.x, 1000);
  EXPECT_NEAR(shell.x, 1008, 1);
  EXPECT_NEAR(shell.time, 37.2, 0.001);
}

TEST_F(Shot, StraightUpOnlyTheWindMovesTheShell) {
  state.gunAngle[1] = 90;
  // The flight takes 250 steps in either wind, so the drift a step is 15 / 250 = 0.06 for wind 1
  // and 755 / 250 = 3.02 for wind 50.
  const std::pair<int, double> cases[] = {{1, 15}, {50, 755}};
  for (const auto& [wind, drift] : cases) {
    state.windSpeed = static_cast<Int16>(wind);
    ShellState shell = Launch();
    EXPECT_EQ(shell.vx, 0);
    EXPECT_EQ(Fly(shell), 250) << wind;
    EXPECT_NEAR(shell.x - 100, drift, 2) << wind;
  }
}

TEST_F(Shot, AShellAboveTheViewFliesOnUnseenAndComesDown) {
  state.gunAngle[1] = 90;
  state.gunSpeed[1] = 999;
  state.windSpeed = 1;
  ShellState shell = Launch();
  float highest = 0;
  do {
    MoveShell(shell);
    highest = std::max(highest, shell.y);
  } while (StopTest(shell, state) == Flight::Airborne);
  // The shell has not moved since the loop ended, so asking again tells how it ended: on the
  // ground, although it had been above 5000.
  EXPECT_EQ(StopTest(shell, state), Flight::Landed);
  EXPECT_GT(highest, 5000);
  EXPECT_GT(shell.x, 100);
  EXPECT_LT(shell.x, 1000);
}

// The foreseen flight is the fired one: over a generated landscape, for steep, flat,
// backward, slow and fast shots in both directions and winds, the shell the game fires stops
// where the trace said, and the trace itself draws, sounds and changes nothing.
TEST_F(Shot, ATracedShotStopsWhereTheFiredShellStops) {
  // Height change of the seven columns around an impact, from three left of it to three right; the
  // middle one sinks by 9.
  const int crater[] = {-1, -4, -7, -9, -7, -4, -1};
  for (const Int16 wind : {Int16{-37}, Int16{23}}) {
    for (const int shooter : {1, 2}) {
      for (const Int16 angle : {20, 45, 63, 89, 120}) {
        for (const Int16 speed : {150, 280, 430, 999}) {
          GenerateTerrain();
          state.windSpeed = wind;
          state.currentPlayer = static_cast<Int16>(shooter);
          state.gunAngle[shooter] = angle;
          state.gunSpeed[shooter] = speed;
          // Taken before the trace, so that a redraw, a tone or a changed column caused by it
          // would show up below.
          const auto version = ScreenVersion();
          const std::size_t tones = machine.sound.tones.size();
          const auto before = state.terrainHeight;
          const Landing landing = TraceShot(state, shooter, angle, speed);
          ASSERT_EQ(ScreenVersion(), version);
          ASSERT_EQ(machine.sound.tones.size(), tones);

          auto expected = before;
          // A shell that left the field, or came down less than 4 columns from either end, digs no
          // crater, and the ground must then stay as it was.
          if (landing.end == Flight::Landed && landing.x >= 4 && landing.x <= 996) {
            for (int k = -3; k <= 3; ++k) {
              // Each column is rounded by itself, as in the game. For a landing on a half, two
              // offsets can meet in one column and their depths add up, so the change is added,
              // not assigned.
              const int column = ToInteger(landing.x + k);
              expected[column] = static_cast<Int16>(expected[column] + crater[k + 3]);
            }
          }
          FireShot();
          const auto label = ::testing::Message() << shooter << " " << wind << " " << angle << " "
                                                  << speed << " x " << landing.x;
          for (int x = 1; x <= 1000; ++x) ASSERT_EQ(state.terrainHeight[x], expected[x]) << label;
          // The last tone tells the endings apart: 20000 closes the tune of a lost shell, 400 is
          // the beep at the field's edge.
          const int last = machine.sound.tones.back().frequency;
          if (landing.end == Flight::LeftField) {
            EXPECT_EQ(last, 20000) << label;  // the miss tune's closing rest
          } else if (landing.x < 4 || landing.x > 996) {
            EXPECT_EQ(last, 400) << label;
          }
        }
      }
    }
  }
}

TEST_F(Shot, CratersKeepDiggingWithoutALimit) {
  // Both guns are moved at least 200 columns from the impact, so that none of the 40 shells ends
  // the game.
  state.gunX[1] = 500;
  state.gunX[2] = 600;
  for (int i = 0; i < 40; ++i) ResolveImpact(300, 300);
  // 300 - 360 is -60: heights may go below zero.
  EXPECT_EQ(state.terrainHeight[300], 300 - 40 * 9);
}

TEST_F(Shot, AFlatSlowShotLandsAtOnceBesideItsOwnGun) {
  state.gunAngle[1] = 10;
  state.gunSpeed[1] = 100;
  ShellState shell = Launch();
  EXPECT_EQ(Fly(shell), 1);
  // Speed 100 is 10 a unit of time, so one step of 0.3 at a low angle covers about 3 columns.
  EXPECT_NEAR(shell.x - 100, 3, 0.5);
}

TEST_F(Shot, TheShellsHeadIsYellowAndItsTrailTheShootersColour) {
  state.currentPlayer = 2;
  state.gunAngle[2] = 45;
  ShellState shell = Launch();
  MoveShell(shell);
  // The wind is not mirrored for the right gun. A step covers 0.3 * 21.49 = 6.45 columns and wind
  // 10 adds 0.06 toward larger x, so this shell gets only 6.39 away from 900, where the left gun's
  // gets 6.51.
  EXPECT_NEAR(shell.x, 893.61, 0.01);
  EXPECT_NEAR(shell.y, 306.24, 0.01);
  EXPECT_EQ(test::PixelAt(556, 356), 5);  // where that point lies in the battlefield's view
  EXPECT_LT(shell.x, 900);                // the right gun fires toward smaller x
}

TEST_F(Shot, FiringCostsTenMenNeverBelowZeroAndALostShellPassesTheTurn) {
  // A shot costs 10 men, and with 5 left the count must stop at 0 instead of reaching -5.
  state.menLeft[1] = 5;
  state.gunAngle[1] = 45;
  state.windSpeed = 50;
  EXPECT_EQ(FireShot(), ShotOutcome::NextTurn);
  EXPECT_EQ(state.menLeft[1], 0);
  EXPECT_EQ(state.currentPlayer, 2);
  const auto& tones = machine.sound.tones;
  // The 23 tones of the launch come first, then the six of the miss tune.
  ASSERT_EQ(tones.size(), 23U + 6U);
  for (std::size_t i = 0; i < 23; ++i) {
    EXPECT_GE(tones[i].frequency, 37);
    // The upper limit sinks by 5 a tone, from 187 for the first to 77 for the last.
    EXPECT_LE(tones[i].frequency, 150 - 5 * static_cast<int>(i) + 37);
  }
  EXPECT_EQ(machine.sound.Frequencies(23), (std::vector<int>{800, 20000, 500, 20000, 200, 20000}));
}

TEST_F(Shot, ALandingAtTheFieldsEdgeOnlyBeeps) {
  // Fired backwards from near the left edge, with an aim that lands within 3 of it.
  state.windSpeed = -1;
  state.gunX[1] = 20;
  bool found = false;
  // Tries aims with probe shells that are flown but never resolved. Both loops stop as soon as one
  // fits, which leaves its angle and speed in the state for FireShot.
  for (int angle = 91; angle <= 150 && !found; ++angle) {
    for (int speed = 100; speed <= 999 && !found; speed += 3) {
      state.gunAngle[1] = static_cast<Int16>(angle);
      state.gunSpeed[1] = static_cast<Int16>(speed);
      ShellState probe = Launch();
      Fly(probe);
      found = probe.x >= 1 && probe.x < 4;
    }
  }
  ASSERT_TRUE(found);
  // The probes drew their trails, so the view is drawn afresh before the real shot.
  ResetBattlefieldView();
  const auto before = state.terrainHeight;
  EXPECT_EQ(FireShot(), ShotOutcome::NextTurn);
  EXPECT_EQ(machine.sound.tones.back().frequency, 400);
  EXPECT_EQ(state.currentPlayer, 2);
  for (int x = 1; x <= 1000; ++x) ASSERT_EQ(state.terrainHeight[x], before[x]);
}

TEST_F(Shot, CraterColumnsAreFoundOneByOne) {
  // Halves round to the even column. At 100.5 the offsets -3 and -2 give 97.5 and 98.5, both
  // column 98, which sinks by 1 + 4 = 5; the next two meet in column 100 for 7 + 9 = 16. The odd
  // columns between stay untouched.
  const std::pair<float, std::vector<int>> cases[] = {
      {100.5F, {-5, 0, -16, 0, -11, 0, -1}},  // columns 98..104
      {101.5F, {-1, 0, -11, 0, -16, 0, -5}}};
  for (const auto& [x, sinks] : cases) {
    Flatten(300);
    state.currentPlayer = 1;
    state.gunX[1] = 500;
    state.gunX[2] = 600;
    EXPECT_EQ(ResolveImpact(x, 300), ShotOutcome::NextTurn);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(state.terrainHeight[98 + i], 300 + sinks[i]) << x << " " << i;
    EXPECT_EQ(state.terrainHeight[97], 300);
    EXPECT_EQ(state.terrainHeight[105], 300);
  }
}

TEST_F(Shot, RingsFlickerYellowAndLeaveBlackOutlines) {
  // The picture is filled with colour 15 first, since black outlines could not be told from a
  // black sky.
  FloodFill(500, 500, 15, 15);
  state.gunX[1] = 500;
  state.gunX[2] = 600;
  ResolveImpact(100, 300);
  // Column 100 sank to 291: its rings are centred on pixel (78, 362), one pixel in radius.
  EXPECT_EQ(test::PixelAt(78, 361), 0);
  EXPECT_EQ(test::PixelAt(79, 362), 0);
  // Two pixels below the centre lies outside the ring and keeps the fill.
  EXPECT_EQ(test::PixelAt(78, 364), 15);
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), 14), 0);
}

TEST_F(Shot, NearMissesKillAShareOfTheEnemysMen) {
  // Indexed by distance: 100 / (d + 3) with the fraction dropped, so 3 columns away kills 100 / 6
  // = 16. From 10 columns on nobody is killed.
  const int kills[] = {33, 25, 20, 16, 14, 12, 11, 10, 9, 8};
  for (int d = 0; d <= 10; ++d) {
    SetUp();
    const auto outcome = ResolveImpact(static_cast<float>(900 - d), 300);
    const int killed = d < 10 ? kills[d] : 0;
    EXPECT_EQ(state.enemyGunDistance, d);
    // Distances 0 to 2 are hits and end the game; from 3 on the turn passes.
    if (d >= 3) {
      EXPECT_EQ(outcome, ShotOutcome::NextTurn) << d;
      EXPECT_EQ(state.menLeft[2], 100 - killed) << d;
      EXPECT_EQ(state.gameCasualties[2], killed) << d;
      EXPECT_EQ(state.currentPlayer, 2);
    } else {
      // A hit: the enemy's casualties grow by exactly the men he had.
      EXPECT_EQ(outcome, ShotOutcome::GameOver) << d;
      EXPECT_EQ(state.gameCasualties[2], 100) << d;
      EXPECT_EQ(state.currentPlayer, 1);
      EXPECT_EQ(state.gamesWon[1], 1);
      EXPECT_EQ(state.totalCasualties[2], 100);
      EXPECT_EQ(state.totalCasualties[1], 0);
    }
  }
}

TEST_F(Shot, DistancesAreJudgedAfterRoundingHalvesToEven) {
  // A winner of 0 means that the game goes on. The men killed are the enemy's, taken from the 100
  // he starts with.
  struct Case {
    float x;
    ShotOutcome outcome;
    int winner;
    int killed;
    Impact impact;
  };
  const Case cases[] = {
      {890.5F, ShotOutcome::NextTurn, 0, 0, Impact::Miss},      // 9.5 rounds to 10: no near miss
      {891.5F, ShotOutcome::NextTurn, 0, 9, Impact::NearMiss},  // 8.5 rounds to 8
      {897.5F, ShotOutcome::GameOver, 1, 20, Impact::Hit},      // 2.5 rounds to 2: a hit
      // 4.5 from his own gun rounds to 4: he loses
      {104.5F, ShotOutcome::GameOver, 2, 0, Impact::OwnGun},
      {105.5F, ShotOutcome::NextTurn, 0, 0, Impact::Miss},
  };
  for (const Case& c : cases) {
    SetUp();
    // A count other than zero shows that an impact adds one to it and does not set it.
    state.impacts = 4;
    EXPECT_EQ(ResolveImpact(c.x, 300), c.outcome) << c.x;
    EXPECT_EQ(state.impacts, 5) << c.x;
    EXPECT_EQ(LastImpact(state), c.impact) << c.x;
    EXPECT_EQ(100 - state.menLeft[2], c.killed) << c.x;
    if (c.winner != 0) {
      EXPECT_EQ(state.currentPlayer, c.winner) << c.x;
    }
  }
}

TEST_F(Shot, AShellOnBothGunsLosesTheGameForItsShooter) {
  // The shell falls one column from each gun, so both a hit and a loss would apply; the loss is
  // judged first.
  state.gunX[2] = 102;
  EXPECT_EQ(ResolveImpact(101, 300), ShotOutcome::GameOver);
  EXPECT_EQ(state.currentPlayer, 2);
  EXPECT_EQ(state.gamesWon[2], 1);
  EXPECT_EQ(state.gameCasualties[1], 100);
}

TEST_F(Shot, APlayerWithoutMenWinsWhenTheOthersShellFallsNearHisOwnGun) {
  state.menLeft[1] = 0;  // spent at his last shot
  state.currentPlayer = 2;
  // 898 is 2 columns from the shooter's own gun at 900, so his opponent wins even with no men
  // left.
  EXPECT_EQ(ResolveImpact(898, 300), ShotOutcome::GameOver);
  EXPECT_EQ(state.currentPlayer, 1);
  EXPECT_EQ(state.gamesWon[1], 1);
  EXPECT_EQ(state.gameCasualties[2], 100);
  EXPECT_EQ(state.gameCasualties[1], 0);
}

TEST_F(Shot, TheOutOfMenEndingIgnoresTheDistanceOfAnEarlierImpact) {
  state.ownGunDistance = 2;  // left from an earlier shell near its own gun
  state.noMenLeft = true;
  state.currentPlayer = 1;
  state.menLeft[1] = 0;
  state.gameCasualties[1] = 12;
  state.gameCasualties[2] = 7;
  state.totalCasualties[1] = 50;
  // The game's casualties are added to the totals, 50 + 12 = 62 and 0 + 7 = 7, while the game's
  // own figures stay for the statistics.
  RecordGameEnd();
  EXPECT_EQ(state.currentPlayer, 2);
  EXPECT_FALSE(state.noMenLeft);
  EXPECT_EQ(state.gamesWon[2], 1);
  EXPECT_EQ(state.totalCasualties[1], 62);
  EXPECT_EQ(state.totalCasualties[2], 7);
  EXPECT_EQ(state.gameCasualties[1], 12);
}

TEST_F(Shot, AGameEndingHitDrawsTheBurst) {
  EXPECT_EQ(ResolveImpact(900, 300), ShotOutcome::GameOver);
  const int column = 560;  // the pixel of (900, 300)
  const int row = 359;
  // Offsets from this point count pixels, with rows growing downward, so row - 15 is above the
  // impact.
  EXPECT_EQ(test::PixelAt(column - 15, row - 15), 6);  // the left arm's end
  EXPECT_EQ(test::PixelAt(column, row - 3), 14);       // the yellow inside
  EXPECT_EQ(test::PixelAt(column + 1, row + 1), 6);    // where the macro ends
}

}  // namespace
}  // namespace moonbarr
