/*
 * Checks the user interface through what it leaves behind: the global key fields, the characters
 * and colours on the captured screen, and the recorded tones. Most tests build a fresh
 * TestMachine, run one service on it and compare the result with exact values. The Boxes tests
 * share a fixture that prepares an empty text screen, and the signal tests go through Played,
 * which gathers the tones of one call.
 */
#include <gtest/gtest.h>

#include "game/game_state.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"
#include "ui/ui.h"

namespace moonbarr {
namespace {

using test::TextAt;

TEST(GetKey, ReducesEveryKeyToOneCharacter) {
  struct Case {
    const char* key;
    int code;
  };
  // Letters come out in lower case, so Y and y both give 121. Different keys may share a code: f1
  // and the semicolon both give 59.
  const Case cases[] = {{"right", 77}, {"left", 75},      {"up", 72},  {"down", 80}, {"f1", 59},
                        {"enter", 13}, {"space", 32},     {"esc", 27}, {"1", 49},    {"9", 57},
                        {"Y", 121},    {"y", 121},        {"N", 110},  {";", 59},    {"H", 104},
                        {"alt+d", 32}, {"code:142", 132}, {"f10", 68}};
  for (const Case& c : cases) {
    // A new machine for each case starts with no recorded tones, so the count of 1 below belongs
    // to this key alone.
    test::TestMachine machine(c.key);
    GetKey(KeyWait::Aiming);
    EXPECT_EQ(state.keyCode, c.code) << c.key;
    EXPECT_EQ(state.keyText, std::string(1, static_cast<char>(c.code))) << c.key;
    // This stops the test if there is no tone, because the next line reads the first one.
    ASSERT_EQ(machine.sound.tones.size(), 1U);
    EXPECT_EQ(machine.sound.tones[0].frequency, 4000);  // the click after every key
  }
}

TEST(WaitKey, DiscardsEarlierKeysAndLeavesTheKeyFieldsAlone) {
  test::TestMachine machine("a b");
  state.keyText = "q";
  // If z were kept, WaitKey would take it and GetKey would return a. As z is dropped, WaitKey
  // takes a, and b is left for GetKey.
  Keyboard().Push({'z', 0});  // typed before the wait: lost
  WaitKey(KeyWait::StartKey);
  EXPECT_EQ(state.keyText, "q");
  EXPECT_TRUE(machine.sound.tones.empty());
  GetKey(KeyWait::AnotherRound);
  EXPECT_EQ(state.keyText, "b");
}

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextScreen();
    ClearScreen();
  }
  // The fixture's members are built before SetUp runs, so the machine has started when the screen
  // calls are made.
  test::TestMachine machine;
};

TEST_F(Boxes, AreFramedClearedAndLeaveTheirColours) {
  // Text in other colours is put where the box will go, to show that the inside is cleared and
  // recoloured.
  SetColour(7, 0);
  Locate(3, 3);
  PrintText("xxxxx");
  // The corners are row 2, column 2 and row 5, column 8, so each row is 7 cells wide; 6 is the
  // foreground and 1 the background.
  DrawBox(2, 2, 5, 8, 6, 1);
  EXPECT_EQ(TextAt(2, 2, 7), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(TextAt(3, 2, 7), "\xBA     \xBA");
  EXPECT_EQ(TextAt(5, 2, 7), "\xC8\xCD\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(test::CellAt(3, 3).background, 1);
  EXPECT_EQ(test::CellAt(2, 2).foreground, 6);
  PrintText("after");  // the colours stay set; the cursor is behind the last edge
  // The text lands in row 4, the last inner row, just right of column 8. The side edges must
  // therefore be drawn after the bottom edge.
  EXPECT_EQ(test::CellAt(4, 9).foreground, 6);
  EXPECT_EQ(test::CellAt(4, 9).background, 1);
}

TEST_F(Boxes, DegenerateBoxesDrawOnlyWhatTheirSizeAllows) {
  DrawBox(2, 2, 3, 10, 6, 0);  // no inner rows: no side edges
  EXPECT_EQ(TextAt(2, 2, 9), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(TextAt(3, 2, 9), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  // Columns 2 and 3 hold the two edges; the third character read lies outside the box and is still
  // blank.
  DrawBox(5, 2, 8, 3, 6, 0);  // no inner columns: no blanks, no top or bottom edge
  EXPECT_EQ(TextAt(5, 2, 3), "\xC9\xBB ");
  EXPECT_EQ(TextAt(6, 2, 3), "\xBA\xBA ");
  EXPECT_EQ(TextAt(8, 2, 3), "\xC8\xBC ");
}

// Both lists run in step: entry i of each belongs to the same tone.
struct Signal {
  std::vector<int> frequencies;
  std::vector<std::int64_t> units;
};

Signal Played(const std::function<void()>& play) {
  test::TestMachine machine;
  play();
  Signal signal;
  for (const ToneEvent& tone : machine.sound.tones) {
    signal.frequencies.push_back(tone.frequency);
    signal.units.push_back(test::ToneUnits(tone));
  }
  return signal;
}

TEST(Signals, PlayTheirExactTones) {
  const Signal beep = Played(Beep);
  EXPECT_EQ(beep.frequencies, std::vector<int>{400});
  EXPECT_EQ(beep.units, std::vector<std::int64_t>{6});
  const Signal rising = Played(RisingTone);
  EXPECT_EQ(rising.frequencies, (std::vector<int>{1000, 2000, 3000}));
  EXPECT_EQ(rising.units, (std::vector<std::int64_t>{16, 16, 16}));
  const Signal click = Played(KeyClick);
  EXPECT_EQ(click.frequencies, std::vector<int>{4000});
  EXPECT_EQ(click.units, std::vector<std::int64_t>{1});
  const Signal miss = Played(MissTune);
  // A frequency of 20000 stands for a rest, so three notes of a full clock tick alternate with
  // rests of half a tick.
  EXPECT_EQ(miss.frequencies, (std::vector<int>{800, 20000, 500, 20000, 200, 20000}));
  EXPECT_EQ(miss.units, (std::vector<std::int64_t>{32, 16, 32, 16, 32, 16}));
}

// The random tones draw one number each, in order, from the seeded generator: with seed 7
// their first four pitches and their last two are these.
TEST(Signals, RandomSweepsDrawTheirPitchesInOrder) {
  struct Case {
    void (*play)();
    std::size_t count;
    std::vector<int> first;
    std::vector<int> last;
    std::int64_t units;  // of the last tone of a step
  };
  const Case cases[] = {{FiringTune, 23, {48, 70, 146, 80}, {76, 69}, 3},
                        {ImpactRumble, 250, {75, 150, 424, 195}, {40, 38}, 1},
                        {NearMissTune, 500, {75, 151, 425, 196}, {38, 38}, 1},
                        {LastRumble, 1000, {113, 264, 815, 355}, {38, 39}, 1}};
  for (const Case& c : cases) {
    const Signal signal = Played([&] {
      // Played starts its machine with the default seed of 1 before calling this, so the seed must
      // be set inside the call.
      SeedRandom(7);
      c.play();
    });
    const std::vector<int>& pitches = signal.frequencies;
    // The count must hold before going on: the comparisons below take four pitches from the front
    // and two from the end.
    ASSERT_EQ(pitches.size(), c.count);
    EXPECT_EQ(std::vector<int>(pitches.begin(), pitches.begin() + 4), c.first) << c.count;
    EXPECT_EQ(std::vector<int>(pitches.end() - 2, pitches.end()), c.last) << c.count;
    EXPECT_EQ(signal.units.back(), c.units);
  }
}

}  // namespace
}  // namespace moonbarr
