/*
 * Checks the statistics, the final rating and the farewell by reading text and colours back from
 * the emulated screen. A test puts tallies straight into the global state, calls the screen's
 * function and compares cells by row and column, both counted from 1. The order matters: Open must
 * prepare the graphics screen of the current machine before anything is shown, and AskNextGame and
 * the rating are drawn over a statistics screen that is already there. Typed keys come from the
 * string a TestMachine is built with.
 */
#include <gtest/gtest.h>

#include "battlefield/battlefield.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "scoring/scoring.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::ColouredAt;
using test::TextAt;

class Scoring : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  static void Open() {
    StartUp();
    InitGraphicsScreen();
    ResetBattlefieldView();
  }
  // Each pair is the left player's value, then the right's, stored in slots 1 and 2; the
  // casualties of the current game are zero unless given.
  static void Tallies(int games, std::pair<int, int> won, std::pair<int, int> total,
                      std::pair<int, int> game = {0, 0}) {
    state.gameNumber = static_cast<Int16>(games);
    state.gamesWon[1] = static_cast<Int16>(won.first);
    state.gamesWon[2] = static_cast<Int16>(won.second);
    state.totalCasualties[1] = static_cast<Int16>(total.first);
    state.totalCasualties[2] = static_cast<Int16>(total.second);
    state.gameCasualties[1] = static_cast<Int16>(game.first);
    state.gameCasualties[2] = static_cast<Int16>(game.second);
  }
  test::TestMachine machine;
};

TEST_F(Scoring, TheStatisticsScreenShowsEveryTally) {
  Tallies(3, {1, 10}, {250, 1000}, {33, 100});
  ShowStatistics();
  struct Line {
    int row, column, colour;
    const char* text;
  };
  // The two corner entries pin the frame to rows 1 to 12 and columns 1 to 80. Numbers are
  // right-aligned in three columns; 1000 does not fit, so it is expected whole behind a percent
  // sign.
  const Line lines[] = {
      {1, 1, 14, "\xC9\xCD"},
      {12, 80, 14, "\xBC"},
      {2, 33, 14, "Game  Statistics"},
      {3, 33, 9, "\xC9"},
      {10, 48, 9, "\xBC"},
      {5, 38, 2, "Game 3 "},
      {7, 40, 2, "of"},
      {9, 40, 2, "10"},
      {2, 3, 6, "Date "},
      {2, 8, 3, "03-01-94"},
      {2, 69, 6, "Time "},
      {2, 74, 3, "09:05"},
      {4, 3, 6, "Casualties this game-    "},
      {4, 28, 4, " 33"},
      {6, 3, 6, "Total Casualties so far- "},
      {6, 28, 4, "250"},
      {8, 3, 6, "Total Games won so far-  "},
      {8, 28, 4, "  1"},
      {4, 51, 6, "Casualties this game-    "},
      {4, 76, 5, "100"},
      {6, 51, 6, "Total Casualties so far- "},
      {6, 76, 5, "%1000"},
      {8, 51, 6, "Total Games won so far-  "},
      {8, 76, 5, " 10"},
      {11, 3, 8, "Moonbarr 4.5 "},
  };
  for (const Line& line : lines) {
    const int length = static_cast<int>(std::string(line.text).size());
    EXPECT_EQ(TextAt(line.row, line.column, length), line.text) << line.row << "," << line.column;
    EXPECT_TRUE(ColouredAt(line.row, line.column, length, line.colour)) << line.text;
  }
  // The footer's credit keeps clear of the question and inside the frame.
  EXPECT_EQ(TextAt(11, 34, 14), std::string(14, ' '));
  EXPECT_EQ(TextAt(11, 80, 1), "\xBA");
}

TEST_F(Scoring, TheTimeShowsTheNextMinuteWithinHalfASecondOfIt) {
  machine.config.clock = {1994, 3, 1, 9, 5, 59};
  // The machine is started again to take the new clock, and the screens must then be reopened on
  // it. Half a second after 09:05:59 the time is rounded up to 09:06.
  StartMachine(machine.host, machine.config);
  Open();
  machine.host.SleepUntil(500'000'000);
  Tallies(1, {1, 0}, {0, 0});
  ShowStatistics();
  EXPECT_EQ(TextAt(2, 74, 5), "09:06");
}

TEST_F(Scoring, AnotherRoundTakesOnlyYAndN) {
  // Other keys are skipped until a y or an n in either case: "x 2 n" is answered by its third key.
  const std::pair<const char*, bool> cases[] = {
      {"y", true}, {"Y", true}, {"x 2 n", false}, {"N", false}, {"enter space Y", true}};
  for (const auto& [keys, answer] : cases) {
    // The keys belong to the machine, so each case needs a new one with its own screens.
    test::TestMachine again(keys);
    Open();
    Tallies(1, {1, 0}, {0, 0});
    ShowStatistics();
    EXPECT_EQ(AskNextGame(), answer) << keys;
    EXPECT_EQ(TextAt(11, 34, 14), "Another round?");
    EXPECT_TRUE(ColouredAt(11, 34, 14, 12));
    EXPECT_EQ(again.sound.Frequencies(0)[0], 1000);  // the rising tone comes first
  }
}

// One row of the rating table: the tallies to set, then for each player the expected percentage,
// casualty rate and overall rating as printed.
struct Rating {
  int games;
  std::pair<int, int> won;
  std::pair<int, int> total;
  const char* left[3];
  const char* right[3];
};

// With 4 games, 2 won and 100 casualties against 130, the left player gets 2/4 = 50%, 100/4 =
// 25.0, and 10 * 2 + 130/2 = 85, so the overall rating counts the opponent's losses. In the row of
// 8 games 12.5% prints as 12 and 37.5% as 38: halves go to the even number.
TEST_F(Scoring, TheFinalRatingComputesEachPlayersShare) {
  const Rating ratings[] = {
      {1, {0, 0}, {0, 0}, {"  0%", " 0.0", "  0"}, {"  0%", " 0.0", "  0"}},  // Esc at once
      {4, {2, 1}, {100, 130}, {" 50%", "25.0", " 85"}, {" 25%", "32.5", " 60"}},
      {8, {1, 3}, {45, 137}, {" 12%", " 5.6", " 78"}, {" 38%", "17.1", " 52"}},
      {3, {2, 1}, {0, 0}, {" 67%", " 0.0", " 20"}, {" 33%", " 0.0", " 10"}},
      {4, {0, 0}, {45, 0}, {"  0%", "11.3", "  0"}, {"  0%", " 0.0", " 22"}},
      {10, {10, 0}, {0, 1000}, {"100%", " 0.0", "600"}, {"  0%", "%100.0", "  0"}},
  };
  for (const Rating& r : ratings) {
    Open();
    Tallies(r.games, r.won, r.total);
    ShowFinalRating();
    EXPECT_EQ(TextAt(11, 35, 12), "Final Rating");
    EXPECT_TRUE(ColouredAt(11, 35, 12, 13));
    EXPECT_EQ(TextAt(10, 3, 2), "\xC9\xCD");
    EXPECT_EQ(TextAt(20, 78, 1), "\xBC");
    for (int p = 1; p <= 2; ++p) {
      const int column = p == 1 ? 5 : 50;
      const auto& values = p == 1 ? r.left : r.right;
      EXPECT_EQ(TextAt(13, column, 26), std::string("Percent Games Won-    ") + values[0]);
      // The length follows the expected text because 100.0 overflows its four columns and gains a
      // percent sign.
      EXPECT_EQ(TextAt(15, column, 23 + static_cast<int>(std::string(values[1]).size())),
                std::string("Average Casualty Rate- ") + values[1]);
      EXPECT_EQ(TextAt(17, column, 25), std::string("Overall Rating-       ") + values[2]);
      // The players' own figures are in colour 4 on the left and 5 on the right, hence 3 + p.
      EXPECT_TRUE(ColouredAt(13, column, 22, 6) && ColouredAt(13, column + 22, 4, 3 + p));
      EXPECT_TRUE(ColouredAt(15, column + 23, 4, 3 + p) && ColouredAt(17, column + 22, 3, 14));
    }
  }
}

TEST_F(Scoring, AfterTheTenthGameTheStatisticsStayVisibleAboveTheRating) {
  Tallies(10, {6, 4}, {300, 400}, {10, 100});
  ShowStatistics();
  ShowFinalRating();
  // The rating box starts at row 10, so the statistics in rows 1 to 9 must survive it.
  EXPECT_EQ(TextAt(2, 33, 16), "Game  Statistics");
  EXPECT_EQ(TextAt(8, 3, 25), "Total Games won so far-  ");
  EXPECT_EQ(TextAt(9, 40, 2), "10");
  EXPECT_EQ(TextAt(10, 3, 1), "\xC9");
  EXPECT_EQ(TextAt(10, 1, 1), "\xBA");  // the statistics frame beside the rating box
}

TEST_F(Scoring, TheFarewellThanksThePlayersAndEndsOnTheTextScreen) {
  test::TestMachine farewell("enter");
  Open();
  Tallies(1, {0, 0}, {0, 0});
  ShowFarewell();
  const ScreenImage screen = CaptureScreen();
  EXPECT_EQ(screen.width, 720);
  // Every pixel has colour 0, so nothing of the graphics screen is left. This is captured before
  // the x is printed, which would light some pixels.
  EXPECT_EQ(std::count(screen.indices.begin(), screen.indices.end(), 0),
            static_cast<long>(screen.indices.size()));
  PrintText("x");
  // The x lands in the first cell in colour 7, which shows that the cursor and the text colour
  // were reset too.
  EXPECT_EQ(test::CellAt(1, 1).foreground, 7);
}

TEST_F(Scoring, TheFarewellBox) {
  // With no keys to read, the wait ends in ProgramExit while the box is still on the screen, where
  // it can be checked.
  test::TestMachine farewell("");
  Open();
  try {
    ShowFarewell();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), kExitKeysUsedUp);  // waiting for the last key
  }
  EXPECT_EQ(TextAt(23, 10, 1), "\xC9");
  EXPECT_EQ(TextAt(25, 71, 1), "\xBC");
  EXPECT_TRUE(ColouredAt(23, 10, 62, 1));
  EXPECT_EQ(TextAt(24, 13, 57), "Thank You!             Press any key to return to DOS... ");
  EXPECT_TRUE(ColouredAt(24, 13, 23, 12) && ColouredAt(24, 36, 34, 11));
}

}  // namespace
}  // namespace moonbarr
