/*
 * Exercises the services that work on the machine's state, such as random numbers, calendar, data
 * list and command tail, together with the string functions. The tests set the state through a
 * TestMachine, move its clock with SleepUntil instead of really waiting, and check illegal
 * arguments with ExpectRefused.
 */
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(RandomNumbers, FollowTheMersenneTwisterExactly) {
  test::TestMachine machine;
  // 5489 is the default seed of std::mt19937, for which the C++ standard fixes the 10,000th
  // output. Dividing by 2^32 brings a 32-bit output into the range from 0 up to, but not
  // including, 1.
  SeedRandom(5489);
  double r = 0;
  for (int i = 0; i < 10000; ++i) r = Random();
  EXPECT_EQ(r, 4123659995.0 / 4294967296.0);  // the generator's pinned 10,000th value
  SeedRandom(1);
  const double first = Random();
  SeedRandom(1);
  EXPECT_EQ(Random(), first);
}

TEST(Calendar, DateAndTimeTextsFollowTheClock) {
  test::TestMachine machine;  // starts 1994-03-01 09:05:00
  EXPECT_EQ(DateText(), "03-01-1994");
  EXPECT_EQ(TimeText(), "09:05:00");
  // 9 × 3600 + 5 × 60 = 32700; the tolerance leaves room for one clock tick of about 0.055 s.
  EXPECT_NEAR(SecondsSinceMidnight(), 32700, 0.06);
  const std::int64_t midnight = (14LL * 3600 + 55 * 60) * 1'000'000'000;
  // The date turns only at midnight itself, although the carry tested below already moves the time
  // text on half a second earlier.
  machine.host.SleepUntil(midnight - 1'000'000);
  EXPECT_EQ(DateText(), "03-01-1994");
  machine.host.SleepUntil(midnight);
  EXPECT_EQ(DateText(), "03-02-1994");
  EXPECT_EQ(TimeText(), "00:00:00");
}

TEST(Calendar, HundredthsOfFiftyOrMoreCarryTheSeconds) {
  struct Case {
    CivilTime start;
    std::int64_t afterMs;
    const char* shown;
  };
  const Case cases[] = {{{1994, 3, 1, 12, 30, 59}, 600, "12:31:00"},
                        {{1994, 3, 1, 12, 30, 59}, 490, "12:30:59"},
                        {{1994, 3, 1, 23, 59, 59}, 500, "00:00:00"},
                        {{1994, 3, 1, 9, 5, 29}, 999, "09:05:30"}};
  for (const Case& c : cases) {
    // A new machine for each case begins its run at zero, so SleepUntil counts from that case's
    // start time.
    test::TestMachine machine;
    machine.config.clock = c.start;
    StartMachine(machine.host, machine.config);
    machine.host.SleepUntil(c.afterMs * 1'000'000);
    EXPECT_EQ(TimeText(), c.shown);
  }
}

TEST(DataList, ReadsItsLinesInOrderAndNoFurther) {
  test::TestMachine machine;
  const std::string_view lines[] = {"-1, -4,\t7", "3,,51", "5"};
  LoadData(lines);
  std::vector<double> all;
  for (int i = 0; i < 7; ++i) all.push_back(ReadNumber());
  EXPECT_EQ(all, (std::vector<double>{-1, -4, 7, 3, 0, 51, 5}));  // an empty item reads 0
  test::ExpectRefused([] { ReadNumber(); });
  // Lines count from 1, so 2 goes back to the 3 that begins the second line.
  RestoreData(2);
  EXPECT_EQ(ReadNumber(), 3);
  RestoreData(3);
  EXPECT_EQ(ReadNumber(), 5);
  test::ExpectRefused([] { RestoreData(4); });
}

TEST(Strings, CaseConversionKnowsTheAccentedLetterPairs) {
  test::TestMachine machine;
  const std::string upper = "AZ\x80\x8E\x8F\x90\x99\x9A\xA5";
  const std::string lower = "az\x87\x84\x86\x82\x94\x81\xA4";
  EXPECT_EQ(Upper(lower), upper);
  EXPECT_EQ(Lower(upper), lower);
  EXPECT_EQ(Upper("s7 /x"), "S7 /X");
}

TEST(Strings, SearchingAndCutting) {
  test::TestMachine machine;
  EXPECT_EQ(FindText(1, "/S7", "S"), 2);
  // The search begins at the third character, but the result still counts from the start of the
  // text.
  EXPECT_EQ(FindText(3, "SPEEDS", "S"), 6);
  EXPECT_EQ(FindText(1, "abc", "S"), 0);
  EXPECT_EQ(FindText(4, "abc", "c"), 0);
  EXPECT_EQ(Mid("S7", 2, 1), "7");
  // A position past the end gives empty text, while position 0 is refused below.
  EXPECT_EQ(Mid("S", 2, 1), "");
  EXPECT_EQ(Mid("hello", 2), "ello");
  EXPECT_EQ(Left("03-01-1994", 6), "03-01-");
  EXPECT_EQ(Right("03-01-1994", 2), "94");
  EXPECT_EQ(Right("ab", 5), "ab");
  EXPECT_EQ(Length("four"), 4);
  EXPECT_EQ(CharOf(201), "\xC9");
  EXPECT_EQ(CodeOf("\xC9x"), 201);
  test::ExpectRefused([] { Mid("abc", 0, 1); });
  test::ExpectRefused([] { CharOf(256); });
  test::ExpectRefused([] { CodeOf(""); });
}

TEST(Strings, TheValueOfTheNumberAtTheStart) {
  test::TestMachine machine;
  // Leading blanks are skipped, reading stops where the number ends, and text without a digit
  // gives 0.
  const std::pair<const char*, double> cases[] = {
      {"7", 7}, {" 12abc", 12}, {"-3", -3}, {"1.5", 1.5}, {".", 0},     {"+", 0},
      {"-", 0}, {"a", 0},       {" ", 0},   {"", 0},      {"2e2", 200}, {"0", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(Value(text), value) << "'" << text << "'";
}

TEST(CommandLineTail, LosesItsLeadingBlanks) {
  test::TestMachine machine("", 1, "   S7 x");
  EXPECT_EQ(CommandTail(), "S7 x");
}

}  // namespace
}  // namespace moonbarr
