#include <gtest/gtest.h>

#include "web/page_options.h"

namespace moonbarr {
namespace {

TEST(PageOptions, TheAddressPinsSeedSpeedAndClock) {
  std::string error;
  const auto all = ParsePageOptions("?seed=7&speed=5&clock=1994-03-01T09:05:00", error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->seed, 7U);
  EXPECT_EQ(all->tail, "S5");
  EXPECT_EQ(all->clock, (CivilTime{1994, 3, 1, 9, 5, 0, 0}));

  // Percent-encoded, without the '?', with settings that belong to others.
  const auto encoded =
      ParsePageOptions("clock=2001-12-31T23%3A59%3A59&utm_source=x&seed=4294967295", error);
  ASSERT_TRUE(encoded) << error;
  EXPECT_EQ(encoded->seed, 4294967295U);
  EXPECT_EQ(encoded->clock, (CivilTime{2001, 12, 31, 23, 59, 59, 0}));
  EXPECT_EQ(encoded->tail, "");

  // Settings that the command line has but the address does not take are left alone.
  const auto none = ParsePageOptions("record=/tmp/x&headless&keys=enter", error);
  ASSERT_TRUE(none) << error;
  EXPECT_TRUE(none->record.empty() && !none->headless && !none->keys);
}

TEST(PageOptions, TheAddressChoosesTheComputerOpponentAndItsLevel) {
  struct Case {
    const char* query;
    int left;  // the computer's level at each gun, 0 for a person
    int right;
  };
  const Case cases[] = {
      {"?computer=right", 0, kDefaultLevel},
      {"?computer=left&level=3", 3, 0},
      {"?level=1&computer=both", 1, 1},
      {"?seed=7&computer=right&level=2&speed=9", 0, 2},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParsePageOptions(c.query, error);
    ASSERT_TRUE(line) << c.query << ": " << error;
    const auto levels = ComputerLevelsOf(*line);
    ASSERT_TRUE(levels) << c.query;
    EXPECT_EQ((*levels)[1], c.left) << c.query;
    EXPECT_EQ((*levels)[2], c.right) << c.query;
  }
  std::string error;
  EXPECT_FALSE(ComputerLevelsOf(*ParsePageOptions("?seed=7", error)));
}

TEST(PageOptions, ABadValueIsRefusedByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"?seed=abc", "seed 'abc': give a whole number from 0 to 4294967295"},
      {"?seed=4294967296", "seed '4294967296': give a whole number from 0 to 4294967295"},
      {"?seed=-1", "seed '-1': give a whole number from 0 to 4294967295"},
      {"?seed=", "seed '': give a whole number from 0 to 4294967295"},
      {"?speed=0", "speed '0': give a digit from 1 (slowest) to 9 (fastest)"},
      {"?seed=1&speed=10", "speed '10': give a digit from 1 (slowest) to 9 (fastest)"},
      {"?clock=1979-12-31T23:59:59",
       "clock '1979-12-31T23:59:59': give a date and time as YYYY-MM-DDTHH:MM:SS (1980..2099)"},
      {"?clock=1994-02-30T09%3A05%3A00",
       "clock '1994-02-30T09:05:00': give a date and time as YYYY-MM-DDTHH:MM:SS (1980..2099)"},
      {"?seed=%0A7", "seed '\\n7': give a whole number from 0 to 4294967295"},
      {"?computer=middle", "computer 'middle': give none, left, right or both"},
      {"?computer=Right", "computer 'Right': give none, left, right or both"},
      {"?computer=", "computer '': give none, left, right or both"},
      {"?computer=left&level=4", "level '4': give a whole number from 1 to 3"},
      {"?computer=left&level=0", "level '0': give a whole number from 1 to 3"},
      {"?level=2", "level sets the computer's skill: give computer too"},
  };
  for (const auto& [query, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParsePageOptions(query, error)) << query;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace moonbarr
