/*
 * Checks the choice of wind, the status panel and the aiming turn by running them on a test
 * machine and reading back the screen, the tones and the global state. A test creates its
 * TestMachine first, with a script of key presses where a turn is played. Play then sets up a
 * known turn and runs PlayTurn until it returns an outcome; PlayUntilKeysRunOut instead expects
 * the script to end in the middle of the turn.
 */
#include <gtest/gtest.h>

#include "aiming/aiming.h"
#include "battlefield/battlefield.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::ColouredAt;
using test::TextAt;

// A battlefield screen in the middle of a game, with the player to move given.
void SetUpTurn(int player) {
  StartUp();
  InitGraphicsScreen();
  ResetBattlefieldView();
  for (int p = 1; p <= 2; ++p) {
    // Both players start from the same values, so an expected result can be read as steps away
    // from 75 and 300.
    state.menLeft[p] = 100;
    state.gunAngle[p] = 75;
    state.gunSpeed[p] = 300;
  }
  state.gameNumber = 3;
  state.currentPlayer = static_cast<Int16>(player);
}

TEST(Wind, IsNeverCalm) {
  // Seed 79's first draw from -50..50 is 0: the wind is drawn again and becomes -10.
  test::TestMachine machine;
  SeedRandom(79);
  ChooseWind();
  EXPECT_EQ(state.windSpeed, -10);
  EXPECT_EQ(state.windArrowChar, 17);
}

TEST(StatusPanel, ShowsTheLabelsTheWindAndTheLegend) {
  // The value -7 covers a single digit, padded to two places and shown without its sign beside the
  // left arrow; 50 covers two digits and the right arrow.
  for (const int wind : {-7, 50}) {
    test::TestMachine machine;
    SetUpTurn(1);
    state.windSpeed = static_cast<Int16>(wind);
    state.windArrowChar = wind < 0 ? Int16{17} : Int16{16};
    DrawStatusPanel();
    for (const int column : {3, 66}) {
      EXPECT_EQ(TextAt(1, column, 9), "   Angle:");
      EXPECT_EQ(TextAt(2, column, 9), "   Speed:");
      EXPECT_EQ(TextAt(3, column, 9), "Men Left:");
      EXPECT_TRUE(ColouredAt(1, column, 9, 6) && ColouredAt(3, column, 9, 6));
    }
    EXPECT_EQ(TextAt(1, 38, 4), "Wind");
    EXPECT_EQ(TextAt(2, 37, 6), wind < 0 ? " 7 mph" : "50 mph");
    EXPECT_TRUE(ColouredAt(2, 37, 6, 9));
    const test::Cell arrow = test::CellAt(3, 39);
    EXPECT_EQ(arrow.character, wind < 0 ? 17 : 16);
    EXPECT_EQ(arrow.foreground, 9);
    EXPECT_EQ(TextAt(5, 3, 13), "Game  3      ");
    EXPECT_TRUE(ColouredAt(5, 3, 5, 6) && ColouredAt(5, 8, 8, 2) && ColouredAt(5, 16, 4, 4));
    EXPECT_EQ(TextAt(5, 20, 59), " Adjust angle & speed        F1 Reset scene        Esc Quit");
    EXPECT_TRUE(ColouredAt(5, 20, 29, 6) && ColouredAt(5, 49, 2, 3) && ColouredAt(5, 51, 20, 6) &&
                ColouredAt(5, 71, 3, 4) && ColouredAt(5, 74, 5, 6));
    // Codes 24 to 27 are the four arrow characters, placed right after the game text that fills
    // columns 3 to 15.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(test::CellAt(5, 16 + i).character, 24 + i);
    }
  }
}

AimOutcome Play(
    int player, const std::function<void()>& prepare = [] {}) {
  SetUpTurn(player);
  // Runs after the standard set-up, so a test can override single values before the turn begins.
  prepare();
  return PlayTurn();
}

// Plays a turn until the keys run out; the panel then shows the values as they stand.
void PlayUntilKeysRunOut(int player) {
  try {
    Play(player);
    ADD_FAILURE() << "the turn ended";
  } catch (const ProgramExit& exit) {
    // The status tells an exhausted script from other ways of leaving the program.
    EXPECT_EQ(exit.status(), kExitKeysUsedUp);
  }
}

TEST(Aiming, ArrowsStepTheSelectedValueWithinItsLimits) {
  // The angle goes from 75 to 78, up selects the speed, two lefts take it from 300 to 298, down
  // returns to the angle and the last right makes it 79.
  test::TestMachine machine("right*3 up left*2 down right enter");
  EXPECT_EQ(Play(2), AimOutcome::Fire);
  EXPECT_EQ(state.gunAngle[2], 79);
  EXPECT_EQ(state.gunSpeed[2], 298);
  EXPECT_EQ(TextAt(1, 76, 3), " 79");
  EXPECT_EQ(TextAt(2, 76, 3), "298");
  EXPECT_TRUE(ColouredAt(1, 76, 3, 3) && ColouredAt(2, 76, 3, 3));  // reprinted after firing
  EXPECT_EQ(TextAt(3, 13, 3), "100");
  EXPECT_TRUE(ColouredAt(3, 13, 3, 4) && ColouredAt(3, 76, 3, 5));
}

TEST(Aiming, ALimitOnlyBeeps) {
  // The first right meets the angle's upper limit of 150, down selects the speed, and left meets
  // its lower limit of 100. Space then fires with both values unchanged.
  test::TestMachine machine("right down left space");
  EXPECT_EQ(Play(1,
                 [] {
                   state.gunAngle[1] = 150;
                   state.gunSpeed[1] = 100;
                 }),
            AimOutcome::Fire);
  EXPECT_EQ(state.gunAngle[1], 150);
  EXPECT_EQ(state.gunSpeed[1], 100);
  const auto frequencies = machine.sound.Frequencies();
  // One 400 Hz beep for each refused step; key clicks sound at 4000 Hz and are not counted.
  EXPECT_EQ(std::count(frequencies.begin(), frequencies.end(), 400), 2);
  EXPECT_EQ(std::vector<int>(frequencies.begin(), frequencies.begin() + 3),
            (std::vector<int>{1000, 2000, 3000}));  // the turn begins with the rising tone
}

TEST(Aiming, TheHighlightFollowsTheSelectedValue) {
  // Up and down both switch to the other value, so one press of either selects the speed and any
  // two presses return to the angle.
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"up", false}, {"down", false}, {"up up", true}, {"up down", true}};
  for (const auto& [keys, onAngle] : cases) {
    test::TestMachine machine(keys);
    PlayUntilKeysRunOut(1);
    EXPECT_TRUE(ColouredAt(1, 13, 3, onAngle ? 14 : 3)) << keys;
    EXPECT_TRUE(ColouredAt(2, 13, 3, onAngle ? 3 : 14)) << keys;
    // The highlight colour 14 plus the plain colour 3: the state holds one of each, as the screen
    // does.
    EXPECT_EQ(state.angleColour + state.speedColour, 17);
  }
}

// GetKey leaves a scan code or a character code in the same keyCode, so different keys can share a
// meaning. F1 has scan code 59, the code of a semicolon, and Alt+D has 32, the code of a space,
// which fires. Typed M, H, K and P are lower-cased and so do not act as the arrows whose scan
// codes they match.
TEST(Aiming, KeysAreKnownByTheirCodeAlone) {
  struct Case {
    const char* keys;
    AimOutcome outcome;
    int angle;
  };
  const Case cases[] = {
      {"f1", AimOutcome::ResetScene, 75},    {";", AimOutcome::ResetScene, 75},
      {"esc", AimOutcome::Quit, 75},         {"M m H K P a enter", AimOutcome::Fire, 75},
      {"right enter", AimOutcome::Fire, 76}, {"alt+d", AimOutcome::Fire, 75}};
  for (const Case& c : cases) {
    test::TestMachine machine(c.keys);
    EXPECT_EQ(Play(1), c.outcome) << c.keys;
    EXPECT_EQ(state.gunAngle[1], c.angle) << c.keys;
  }
}

TEST(Aiming, APlayerWithoutMenLosesAtTheStartOfHisTurn) {
  test::TestMachine machine("x");
  EXPECT_EQ(Play(2, [] { state.menLeft[2] = 0; }), AimOutcome::OutOfMen);
  // The flag outlives the turn: RecordGameEnd reads it to give the win to the other player and
  // then clears it.
  EXPECT_TRUE(state.noMenLeft);
  EXPECT_EQ(TextAt(3, 76, 3), "  0");
  EXPECT_TRUE(ColouredAt(5, 3, 41, 13));
  EXPECT_EQ(TextAt(5, 2, 1), " ");
}

}  // namespace
}  // namespace moonbarr
