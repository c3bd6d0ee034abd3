// The program as a user starts it: its command line, exit statuses, snapshots and replays.
// (What only a POSIX shell can do to it is in program_posix_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hosts/program_run.h"
#include "machine/program_exit.h"
#include "machine/utf8.h"
#include "platform/paths.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using Program = test::ProgramTest;
using test::Args;
using test::Result;
using test::operator+;

const char* kSeries = "5 right*5 enter enter up left*40 enter f1 enter*30 y enter*30 n space";

TEST_F(Program, VersionNamesTheProgramAndTheGameItPlays) {
  test::Launch launch;
  launch.output = In("version.txt");
  ASSERT_EQ(Run({"--version"}, launch).status, 0);
  const std::string out = test::ReadText(In("version.txt"));
  EXPECT_EQ(out.rfind("moonbarr " MOONBARR_VERSION "\n", 0), 0U) << out;
  EXPECT_NE(out.find("Moonbarr VGA 4.5,"), std::string::npos) << out;
}

TEST_F(Program, ExitStatusesTellHowARunEnded) {
  std::ofstream(In("file.txt")) << "a file";
  struct Case {
    Args args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"--version"}, 0, ""},
      {{"--headless", "--seed", "1", "--keys", "5 esc space"}, 0, ""},
      {{"--headless", "--seed", "1", "--keys", "5 esc"}, 3, "used up"},
      {{"--sead", "1"}, 2, "--sead"},
      {{"--headless", "--keys", "5 entr"}, 2, "entr"},
      {{"--headless", "--replay", In("missing.txt")}, 1, "missing.txt"},
      {{"--headless", "--snapshots", In("file.txt") + "/moonbarr"}, 1, "file.txt"},
      {{"--headless", "--screenshot", In("nonexistent-folder") + "/shot.png"}, 1, "shot.png"},
      {{"--headless", "--replay", "x", "--seed", "2"}, 2, "--replay"},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Named(c.args) << "\n" << result.errors;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << Named(c.args) << "\n"
                                                             << result.errors;
  }
  std::ofstream(In("bad.txt"))
      << "moonbarr-replay 1\nseed 1\nclock 1994-03-01T09:05:00\nkeys ?? x\n";
  const Result malformed = Run({"--headless", "--replay", In("bad.txt")});
  EXPECT_EQ(malformed.status, 1);
  EXPECT_NE(malformed.errors.find("line 4"), std::string::npos) << malformed.errors;
}

TEST_F(Program, ErrorLinesQuoteWhatTheUserGaveAndTheTailTakesNoControlCharacters) {
  struct Case {
    Args args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      // A line break in the tail would give the record file a second seed.
      {{"--headless", "--record", In("r.txt"), "S5\nseed 99 "},
       2,
       "moonbarr: the command tail 'S5\\nseed 99 ' holds a control character"},
      {{"--seed", "1\x1B[2J\n2"}, 2, "moonbarr: --seed '1\\x1B[2J\\n2': give"},
      {{"--headless", "--replay",
        "a\nb\x1B"
        "c"},
       1,
       "moonbarr: cannot read the replay file 'a\\nb\\x1Bc'"},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Named(c.args);
    ExpectOneLineSaying(result, c.says);
  }
  EXPECT_FALSE(fs::exists(In("r.txt")));
}

TEST_F(Program, AnEmptyKeyScriptAndOneOfBlanksAreAlike) {
  const Result empty = Run({"--headless", "--seed", "1", "--keys", ""});
  const Result blanks = Run({"--headless", "--seed", "1", "--keys", "  "});
  EXPECT_EQ(empty.status, kExitKeysUsedUp);
  EXPECT_EQ(blanks.status, empty.status);
  EXPECT_EQ(blanks.errors, empty.errors);
}

TEST_F(Program, TheSameSeedAndKeysGiveTheSamePictures) {
  const Args series = {"--headless", "--seed", "42", "--keys", kSeries};
  ASSERT_EQ(Run(series + Args{"--snapshots", In("a"), "--screenshot", In("a.png")}).status, 0);
  ASSERT_EQ(Run(series + Args{"--snapshots", In("b")}).status, 0);
  const auto first = test::FilesIn(dir_ / "a");
  EXPECT_GT(first.size(), 60U);
  EXPECT_EQ(first, test::FilesIn(dir_ / "b"));
  EXPECT_EQ(test::ReadFile(In("a.png")),
            first.back().second);  // the screenshot is the last snapshot
  EXPECT_EQ(first.front().first, "0001.png");

  // Another date shows on the statistics screens only.
  ASSERT_EQ(Run(series + Args{"--clock", "2001-02-03T04:05:06", "--snapshots", In("c")}).status, 0);
  const auto dated = test::FilesIn(dir_ / "c");
  ASSERT_EQ(dated.size(), first.size());
  EXPECT_EQ(dated[0], first[0]);
  EXPECT_NE(dated, first);
}

TEST_F(Program, AKeyScriptThatRunsOutSavesTheScreen) {
  const Result result = Run({"--headless", "--seed", "3", "--keys", "5 enter", "--snapshots",
                             In("s"), "--screenshot", In("out.png")});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.errors.find(Quoted(In("out.png"))), std::string::npos) << result.errors;
  const auto snapshots = test::FilesIn(dir_ / "s");
  ASSERT_EQ(snapshots.size(), 3U);  // the speed question, the first turn, the second turn
  EXPECT_EQ(test::ReadFile(In("out.png")), snapshots.back().second);
}

TEST_F(Program, ARecordedSeriesReplaysToTheSamePictures) {
  ASSERT_EQ(Run({"--headless", "--seed", "77", "--record", In("series.txt"), "--keys", kSeries,
                 "--snapshots", In("played"), "S7"})
                .status,
            0);
  const std::string record = test::ReadFile(In("series.txt"));
  EXPECT_NE(record.find("seed 77\nclock 1994-03-01T09:05:00\ntail S7\n"), std::string::npos);
  ASSERT_EQ(Run({"--headless", "--replay", In("series.txt"), "--snapshots", In("replayed")}).status,
            0);
  EXPECT_EQ(test::FilesIn(dir_ / "played"), test::FilesIn(dir_ / "replayed"));

  // The same file as an editor on another system saves it.
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : record) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::ofstream(In("crlf.txt"), std::ios::binary) << crlf;
  ASSERT_EQ(Run({"--headless", "--replay", In("crlf.txt"), "--snapshots", In("crlf")}).status, 0);
  EXPECT_EQ(test::FilesIn(dir_ / "played"), test::FilesIn(dir_ / "crlf"));
}

// A user name with accents, in every path the program is given.
TEST_F(Program, PathsWithAccentsWork) {
  const std::string folder = In("Jos\xC3\xA9");
  ASSERT_EQ(Run({"--headless", "--seed", "5", "--keys", "5 esc space", "--record",
                 folder + "/s\xC3\xA9rie.txt", "--snapshots",
                 folder + "/\xC3\xA9"
                          "crans"})
                .status,
            0);
  ASSERT_EQ(Run({"--headless", "--replay", folder + "/s\xC3\xA9rie.txt", "--screenshot",
                 folder + "/derni\xC3\xA8re.png"})
                .status,
            0);
  const auto shots = test::FilesIn(PathOf(folder + "/\xC3\xA9"
                                                   "crans"));
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(test::ReadFile(PathOf(folder + "/derni\xC3\xA8re.png")), shots.back().second);
}

// What a user can do wrong with files, and what the program says: one line naming the file
// and the reason, a documented status, and no file left half written or made for nothing.
// (A disk that fills up, and devices, are tried in program_posix_test.cpp.)
TEST_F(Program, FilesUnderAbuse) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(In("replay.txt"), std::ios::binary)
      << "moonbarr-replay 1\nseed 1\nclock 1994-03-01T09:05:00\n";
  std::string tooMany;
  for (int i = 0; i < 11; ++i) tooMany += "5*100000 ";
  struct Case {
    Args args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"--headless", "--screenshot", In("folder")},
       1,
       "cannot write the screenshot " + Quoted(In("folder")) + ": Is a directory"},
      // The screenshot is not made before the run: a run that cannot start leaves none.
      {{"--headless", "--replay", In("missing.txt"), "--screenshot", In("shot.png")},
       1,
       "cannot read the replay file " + Quoted(In("missing.txt")) + ": No such file or directory"},
      {{"--headless", "--replay", In("folder")},
       1,
       "cannot read the replay file " + Quoted(In("folder")) + ": Is a directory"},
      {{"--headless", "--keys", tooMany}, 2, "--keys: more keys than a run may be given (1000000)"},
      // Two names for one file.
      {{"--headless", "--keys", "esc", "--record", In("x.png"), "--screenshot",
        In("folder/../x.png")},
       2,
       "are the same file"},
      {{"--headless", "--replay", In("replay.txt"), "--screenshot", In("replay.txt")},
       2,
       "--replay " + Quoted(In("replay.txt")) + " and --screenshot " + Quoted(In("replay.txt")) +
           " are the same file"},
      {{"--headless", "--keys", "esc", "--snapshots", In("s"), "--screenshot", In("s/0002.png")},
       2,
       "is one of the snapshots that --snapshots " + Quoted(In("s")) + " will hold"},
      {{"--headless", "--keys", "esc", "--snapshots", In("folder"), "--record", In("folder/")},
       2,
       "is the --snapshots folder"},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Named(c.args) << "\n" << result.errors;
    ExpectOneLineSaying(result, c.says);
    ExpectNothingLeft();
  }
  // The replay that was to be overwritten is whole.
  EXPECT_EQ(test::ReadFile(In("replay.txt")),
            "moonbarr-replay 1\nseed 1\nclock 1994-03-01T09:05:00\n");
}

// The person plays the left gun at the panel's first aim, answers the question with n and
// leaves; the computer plays the right gun. Spare fire keys fall on the question and are
// ignored there.
const Args kAgainstTheComputer = {"--headless", "--computer", "right", "--keys",
                                  "5 enter*30 n space"};

TEST_F(Program, TheWindowReadsItsSettingsFileAndTheHeadlessRunNever) {
  const std::string file = (dir_ / "config" / test::kSettingsPlace.file).string();
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file, std::ios::binary)
      << "volume = loud\nwindow-size = 800x600\n\ncolour = green\n";
  test::Launch launch;
  launch.environment = {{test::kSettingsPlace.variable, In("config")},
                        {"SDL_VIDEODRIVER", "offscreen"},
                        {"SDL_AUDIODRIVER", "dummy"}};
  // The window: one line naming the file, its first line it cannot use and how many more;
  // those lines are commented out with the reason, so that the next start says nothing. The
  // command line's sound and size are this run's alone and are not written.
  const Args window = {"--mute", "--scale", "1", "--seed", "4", "--keys", "5 esc space"};
  const Result first = Run(window, launch);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.errors, "moonbarr: " + file +
                              ":1: volume 'loud': give a whole number from 0 to 100; using 100 "
                              "... and 1 more\n");
  EXPECT_EQ(test::ReadFile(file),
            "# volume = loud  (not used: give a whole number from 0 to 100)\n"
            "window-size = 800x600\n\n# colour = green  (not used: an unknown setting)\n");
  EXPECT_EQ(Run(window, launch).errors, "");

  const Result headless = Run({"--headless", "--seed", "4", "--keys", "5 esc space"}, launch);
  EXPECT_EQ(headless.status, 0);
  EXPECT_EQ(headless.errors, "");
}

TEST_F(Program, ASeriesAgainstTheComputerReplaysWithoutIt) {
  ASSERT_EQ(Run(kAgainstTheComputer +
                Args{"--seed", "21", "--record", In("series.txt"), "--snapshots", In("played")})
                .status,
            0);
  const std::string record = test::ReadFile(In("series.txt"));
  // More keys were taken than the script holds: the computer's.
  EXPECT_GT(std::count(record.begin(), record.end(), '\n'), 4 + 33);
  ASSERT_EQ(Run({"--headless", "--replay", In("series.txt"), "--snapshots", In("replayed")}).status,
            0);
  const auto played = test::FilesIn(dir_ / "played");
  EXPECT_GT(played.size(), 40U);
  EXPECT_EQ(played, test::FilesIn(dir_ / "replayed"));
}

TEST_F(Program, TheSameSeedAndKeysGiveTheSameComputerMoves) {
  const auto record = [&](const std::string& name, int seed) {
    EXPECT_EQ(Run(kAgainstTheComputer +
                  Args{"--level", "3", "--seed", std::to_string(seed), "--record", In(name)})
                  .status,
              0);
    const std::string text = test::ReadFile(In(name));
    return text.substr(text.find("keys"));
  };
  EXPECT_EQ(record("a.txt", 5), record("b.txt", 5));
}

}  // namespace
}  // namespace moonbarr
