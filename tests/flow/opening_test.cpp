/*
 * Checks the opening screens by running the real start-up code on a test machine and reading back
 * the character cells, colours and tones it leaves behind. Each test builds its machine first,
 * opens the title through one helper, and the speed tests then let the program choose a speed from
 * the command tail or from scripted keys. Results come from the global state and the screen, so
 * the order machine, title, speed choice matters.
 */
#include <gtest/gtest.h>

#include "flow/opening.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::ColouredAt;
using test::TextAt;

struct Line {
  int row;
  int column;
  int colour;
  const char* text;
};

// Only the cells under each text are compared, as many as it has characters, so a stray character
// beside it goes unnoticed. A screen line that changes colour needs one entry per colour.
void ExpectLines(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    const int length = static_cast<int>(std::string(line.text).size());
    EXPECT_EQ(TextAt(line.row, line.column, length), line.text) << line.row << "," << line.column;
    EXPECT_TRUE(ColouredAt(line.row, line.column, length, line.colour))
        << line.row << "," << line.column << " " << line.text;
  }
}

// The parameter is unused, but it obliges the caller to have a machine before StartUp runs.
void OpenTitle(test::TestMachine&) {
  StartUp();
  ShowTitleScreen();
}

TEST(TitleScreen, ShowsEveryTextInItsPlaceAndColour) {
  test::TestMachine machine;
  OpenTitle(machine);
  // The one-character entries are code page 437 double-line corners. An upper left and a lower
  // right corner together pin a box's place and size.
  ExpectLines({
      {1, 28, 6, "\xC9\xCD"},
      {5, 52, 6, "\xBC"},
      {2, 31, 14, " Moonbarr"},
      {3, 31, 6, "     VGA 4.5 "},
      {6, 1, 11, "\xC9"},
      {13, 24, 11, "\xBC"},
      {16, 3, 6, "Requirements:"},
      {18, 3, 6, "*"},
      {18, 4, 9, " VGA Graphics with"},
      {19, 3, 9, "  color capability"},
      {21, 3, 6, "*"},
      {21, 4, 9, " Two people with"},
      {22, 3, 9, "  fun capability"},
      {15, 1, 4, "\xC9"},
      {23, 24, 4, "\xBC"},
      {6, 28, 13, "\xC9"},
      {19, 76, 13, "\xBC"},
      {7, 30, 11, "Fire artillery shells at each other under the"},
      {8, 30, 11, "moonlit night sky!  Enjoy special VGA colors!"},
      {10, 30, 6, "*"},
      {10, 31, 5, "  Each time you shoot, 10 of your men desert"},
      {11, 30, 5, " because the gun is so darn loud, so hit your"},
      {12, 30, 5, " enemy quickly before you lose all your men!"},
      {14, 30, 6, "*"},
      {14, 31, 5, "  If your enemy hits close, some of your men"},
      {15, 30, 5, " are killed. If he's dead on target, so are"},
      {16, 30, 5, " you. At the end of each game, a statistical"},
      {17, 30, 5, " summary is displayed. At the end of 10 games,"},
      {18, 30, 5, " a grand summary with final ratings is shown."},
      {20, 30, 1, "\xC9"},
      {24, 74, 1, "\xBC"},
  });
  // The credits keep within their columns: 31..51 in the title box, 3..23 in theirs.
  EXPECT_EQ(TextAt(4, 52, 1), "\xBA");
  // A credit running past column 23 would overwrite this right border.
  for (int row : {7, 9, 10, 11}) EXPECT_EQ(TextAt(row, 24, 1), "\xBA");
  // Columns 31 to 51 are 21 cells; the test asks only that they are not all blank.
  EXPECT_NE(TextAt(4, 31, 21), std::string(21, ' '));
  EXPECT_EQ(test::CellAt(2, 31).background, 0);
  ASSERT_GE(machine.sound.tones.size(), 3U);
  EXPECT_EQ(machine.sound.Frequencies(), (std::vector<int>{1000, 2000, 3000}));
}

TEST(SpeedChoice, ReadsOneCharacterAfterTheFirstSOfTheTail) {
  struct Case {
    const char* tail;
    int speed;  // 0: the question is asked (and answered with 4)
  };
  // Just one character counts: "S12" gives 1, "SPEED9" finds P and asks, and "xs9 s2" stops at the
  // first s and gives 9.
  const Case cases[] = {{"S7", 7}, {"s7", 7}, {"/S7", 7}, {"S12", 1},    {"SPEED9", 0}, {"S 5", 0},
                        {"S0", 0}, {"", 0},   {"S", 0},   {"xs9 s2", 9}, {"  S3", 3}};
  for (const Case& c : cases) {
    // No tail here asks for speed 4, so a speed wrongly taken from the key would show.
    test::TestMachine machine("4", 1, c.tail);
    OpenTitle(machine);
    ChooseActionSpeed();
    const int speed = c.speed == 0 ? 4 : c.speed;
    EXPECT_EQ(state.actionSpeed, speed) << c.tail;
    // Speed 1 gives a delay of 40, speed 4 gives 25 and speed 9 gives 0.
    EXPECT_EQ(state.flightDelay, 45 - 5 * speed) << c.tail;
    if (c.speed == 0) {
      ExpectLines({{21, 33, 6, "On a scale of "},
                   {21, 47, 14, "1 "},
                   {21, 49, 2, "(slowest) "},
                   {21, 59, 6, "to "},
                   {21, 62, 14, "9"},
                   {21, 63, 2, " (fastest)"},
                   {22, 34, 6, "how fast do you want your game action?"},
                   {23, 45, 12, "(Enter a number)"}});
    } else {
      ExpectLines({{22, 45, 10, "Press any key..."}});
      // These 14 cells are where the question would begin, so blanks show it was not asked.
      EXPECT_EQ(TextAt(21, 33, 14), std::string(14, ' '));
    }
  }
}

TEST(SpeedChoice, TheQuestionIgnoresEveryKeyButOneToNine) {
  test::TestMachine machine("0 a . - space 9", 1, "");
  OpenTitle(machine);
  // The title has already played tones, so only the increase from here is counted.
  const std::size_t before = machine.sound.tones.size();
  ChooseActionSpeed();
  EXPECT_EQ(state.actionSpeed, 9);
  EXPECT_EQ(state.flightDelay, 0);
  EXPECT_EQ(machine.sound.tones.size() - before, 6U);  // one click per key
}

}  // namespace
}  // namespace moonbarr
