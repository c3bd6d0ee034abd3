/*
 * Checks how the query of the page's address becomes the same options a command line gives.
 * ParsePageOptions takes the query, the page's relay and a string for the error, and returns
 * either options or nothing. The tests follow the options further, into ComputerLevelsOf and
 * PlanRun, to see that they mean what they should. Refusals are compared by their text, because
 * that line is what tells the reader which setting is wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosting/run_plan.h"
#include "web/page_options.h"

namespace moonbarr {
namespace {

// The relay a page served by http://example.net:8600/ plays through.
constexpr const char* kRelay = "ws://example.net:8600/relay";

TEST(PageOptions, TheAddressPinsSeedSpeedAndClock) {
  std::string error;
  // The speed arrives as the game's command tail: speed=5 becomes "S5". Without a speed the tail
  // stays empty, as the next query shows.
  const auto all = ParsePageOptions("?seed=7&speed=5&clock=1994-03-01T09:05:00", kRelay, error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->seed, 7U);
  EXPECT_EQ(all->tail, "S5");
  EXPECT_EQ(all->clock, (CivilTime{1994, 3, 1, 9, 5, 0, 0}));

  // Percent-encoded, without the '?', with settings that belong to others.
  const auto encoded =
      ParsePageOptions("clock=2001-12-31T23%3A59%3A59&utm_source=x&seed=4294967295", kRelay, error);
  ASSERT_TRUE(encoded) << error;
  // 4294967295 is 2^32 - 1, the largest seed 32 bits can hold; the test of bad values refuses the
  // next number up.
  EXPECT_EQ(encoded->seed, 4294967295U);
  EXPECT_EQ(encoded->clock, (CivilTime{2001, 12, 31, 23, 59, 59, 0}));
  EXPECT_EQ(encoded->tail, "");

  // Settings that the command line has but the address does not take are left alone.
  const auto none = ParsePageOptions("record=/tmp/x&headless&keys=enter", kRelay, error);
  ASSERT_TRUE(none) << error;
  // An ignored setting must leave no trace, not just cause no error: an address must not make the
  // page record to a file or run headless.
  EXPECT_TRUE(none->record.empty() && !none->headless && !none->keys);
}

TEST(PageOptions, TheAddressChoosesTheComputerOpponentAndItsLevel) {
  struct Case {
    const char* query;
    // Zero stands for a person because the computer's levels run from 1 to 3.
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
    const auto line = ParsePageOptions(c.query, kRelay, error);
    ASSERT_TRUE(line) << c.query << ": " << error;
    // The levels are indexed by gun, 1 for the left and 2 for the right. The result is empty when
    // no computer plays, which the last check of this test covers.
    const auto levels = ComputerLevelsOf(*line);
    ASSERT_TRUE(levels) << c.query;
    EXPECT_EQ((*levels)[1], c.left) << c.query;
    EXPECT_EQ((*levels)[2], c.right) << c.query;
  }
  std::string error;
  EXPECT_FALSE(ComputerLevelsOf(*ParsePageOptions("?seed=7", kRelay, error)));
}

TEST(PageOptions, ABadValueIsRefusedByName) {
  // Values are decoded before they are checked and quoted, so %3A shows as a colon. A decoded line
  // break is shown as the two characters \n, which keeps the message on one line. Numbers must fit
  // as a whole: "10" is not read as speed 1.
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
    // The error is compared in full, so changing the wording of a message means changing its row
    // here.
    EXPECT_FALSE(ParsePageOptions(query, kRelay, error)) << query;
    EXPECT_EQ(error, message);
  }
}

TEST(PageOptions, TheAddressTakesTheCommandLinesNetworkRoleAtThePagesOwnRelay) {
  struct Case {
    const char* query;
    std::vector<std::string> args;  // the command line the address stands for
  };
  // The relay in the expected arguments comes from the page, as the queries never name one. The
  // lower-case code in the second row must end up as K7Q2XM.
  const Case cases[] = {
      {"?host&seed=7&speed=5", {"--host", "--relay", kRelay, "--seed", "7", "S5"}},
      {"?join=k7q2xm", {"--join", "K7Q2XM", "--relay", kRelay}},
      {"?watch=K7Q2XM", {"--watch", "K7Q2XM", "--relay", kRelay}},
  };
  // Both plans get the same fixed time, so a difference between them can come only from their
  // options.
  const CivilTime now{2001, 2, 3, 4, 5, 6, 0};
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParsePageOptions(c.query, kRelay, error);
    ASSERT_TRUE(line) << c.query << ": " << error;
    const auto given = ParseCommandLine(c.args, error);
    ASSERT_TRUE(given) << error;
    PlanError refused;
    const auto plan = PlanRun(*line, {}, now, refused);
    ASSERT_TRUE(plan) << c.query << ": " << refused.line;
    const auto same = PlanRun(*given, {}, now, refused);
    ASSERT_TRUE(same) << refused.line;
    EXPECT_EQ(plan->network, same->network) << c.query;
    // Two plans that both lost their role would still agree with each other, so the role itself is
    // checked too.
    EXPECT_NE(plan->network, NetworkRole::kNone) << c.query;
    EXPECT_EQ(plan->code, same->code) << c.query;
    EXPECT_EQ(plan->relay, same->relay) << c.query;
    EXPECT_EQ(plan->config.seed, same->config.seed) << c.query;
    EXPECT_EQ(plan->config.commandTail, same->config.commandTail) << c.query;
  }
  // Without a role, the page's relay is no setting of the run.
  std::string error;
  // If the relay were set regardless, a game at one keyboard would carry a network setting that
  // nobody asked for.
  EXPECT_FALSE(ParsePageOptions("?seed=7", kRelay, error)->settings.Gives(Setting::kRelay));
}

TEST(PageOptions, ANetworkRoleThatCannotStandIsRefusedInOneLine) {
  // The rows cover a code with a forbidden character, a code that is too short (4 of 6
  // characters), two roles at once, and settings that clash with a role. The host's series fixes
  // seed, clock and speed, so whoever joins or watches cannot give them.
  const std::pair<const char*, const char*> cases[] = {
      {"?join=K7Q2XO",
       "join 'K7Q2XO': 'O' cannot be in a code: the host shows letters and "
       "digits but I, O, 0 and 1"},
      {"?watch=K7Q2", "watch 'K7Q2': give the 6 characters the host shows"},
      {"?join=K7Q2XM&watch=K7Q2XM",
       "join and watch: a page either plays a network game or watches one"},
      {"?host&join=K7Q2XM", "host and join: a program either hosts a network game or joins one"},
      {"?join=K7Q2XM&seed=7", "join plays the host's series: it takes no seed, clock or speed"},
      {"?watch=K7Q2XM&speed=5", "watch plays the host's series: it takes no seed, clock or speed"},
      {"?host&computer=right", "computer plays at one keyboard: a network game is for two people"},
  };
  for (const auto& [query, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParsePageOptions(query, kRelay, error)) << query;
    EXPECT_EQ(error, message);
  }
  // A page that did not come from a relay (opened from a file) has none to meet at.
  std::string error;
  // This relay address has no host name between its slashes, so there is nowhere to connect.
  EXPECT_FALSE(ParsePageOptions("?host", "ws:///relay", error));
  // Only the start is compared; the reason that follows the colon may change without breaking this
  // test.
  EXPECT_TRUE(
      error.starts_with("a network game meets at the relay the page comes from, and this "
                        "page came from 'ws:///relay': "))
      << error;
}

}  // namespace
}  // namespace moonbarr
