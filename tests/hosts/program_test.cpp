// The program as a user starts it: its command line, exit statuses, snapshots and replays.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string errors;
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("moonbarr-program-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs moonbarr with the arguments (already quoted for the shell).
  Result Run(const std::string& args) {
    const std::string errors = (dir_ / "stderr.txt").string();
    const std::string command = std::string(MOONBARR_BINARY) + " " + args + " 2>" + errors;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(errors)};
  }
  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // Every file of a folder, by name.
  static std::vector<std::pair<std::string, std::string>> Files(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.emplace_back(entry.path().filename().string(), Read(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path dir_;
};

const char* kSeries = "'5 right*5 enter enter up left*40 enter f1 enter*30 y enter*30 n space'";

TEST_F(Program, VersionNamesTheProgramAndTheGameItPlays) {
  ASSERT_EQ(Run("--version >" + In("version.txt")).status, 0);
  const std::string out = Read(In("version.txt"));
  EXPECT_EQ(out.rfind("moonbarr " MOONBARR_VERSION "\n", 0), 0U) << out;
  EXPECT_NE(out.find("Moonbarr VGA 4.5,"), std::string::npos) << out;
}

TEST_F(Program, ExitStatusesTellHowARunEnded) {
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--version", 0, ""},
      {"--headless --seed 1 --keys '5 esc space'", 0, ""},
      {"--headless --seed 1 --keys '5 esc'", 3, "used up"},
      {"--sead 1", 2, "--sead"},
      {"--headless --keys '5 entr'", 2, "entr"},
      {"--headless --replay " + In("missing.txt"), 1, "missing.txt"},
      {"--headless --snapshots /proc/moonbarr", 1, "/proc/moonbarr"},
      {"--headless --screenshot /nonexistent-folder/shot.png", 1, "shot.png"},
      {"--headless --replay x --seed 2", 2, "--replay"},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.errors;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << c.args << "\n" << result.errors;
  }
  std::ofstream(In("bad.txt"))
      << "moonbarr-replay 1\nseed 1\nclock 1994-03-01T09:05:00\nkeys ?? x\n";
  const Result malformed = Run("--headless --replay " + In("bad.txt"));
  EXPECT_EQ(malformed.status, 1);
  EXPECT_NE(malformed.errors.find("line 4"), std::string::npos) << malformed.errors;
}

TEST_F(Program, TheSameSeedAndKeysGiveTheSamePictures) {
  const std::string args = std::string("--headless --seed 42 --keys ") + kSeries;
  ASSERT_EQ(Run(args + " --snapshots " + In("a") + " --screenshot " + In("a.png")).status, 0);
  ASSERT_EQ(Run(args + " --snapshots " + In("b")).status, 0);
  const auto first = Files(dir_ / "a");
  EXPECT_GT(first.size(), 60U);
  EXPECT_EQ(first, Files(dir_ / "b"));
  EXPECT_EQ(Read(In("a.png")), first.back().second);  // the screenshot is the last snapshot
  EXPECT_EQ(first.front().first, "0001.png");

  // Another date shows on the statistics screens only.
  ASSERT_EQ(Run(args + " --clock 2001-02-03T04:05:06 --snapshots " + In("c")).status, 0);
  const auto dated = Files(dir_ / "c");
  ASSERT_EQ(dated.size(), first.size());
  EXPECT_EQ(dated[0], first[0]);
  EXPECT_NE(dated, first);
}

TEST_F(Program, AKeyScriptThatRunsOutSavesTheScreen) {
  const Result result = Run("--headless --seed 3 --keys '5 enter' --snapshots " + In("s") +
                            " --screenshot " + In("out.png"));
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.errors.find(In("out.png")), std::string::npos) << result.errors;
  const auto snapshots = Files(dir_ / "s");
  ASSERT_EQ(snapshots.size(), 3U);  // the speed question, the first turn, the second turn
  EXPECT_EQ(Read(In("out.png")), snapshots.back().second);
}

TEST_F(Program, ARecordedSeriesReplaysToTheSamePictures) {
  ASSERT_EQ(Run(std::string("--headless --seed 77 --record ") + In("series.txt") + " --keys " +
                kSeries + " --snapshots " + In("played") + " S7")
                .status,
            0);
  const std::string record = Read(In("series.txt"));
  EXPECT_NE(record.find("seed 77\nclock 1994-03-01T09:05:00\ntail S7\n"), std::string::npos);
  ASSERT_EQ(
      Run("--headless --replay " + In("series.txt") + " --snapshots " + In("replayed")).status, 0);
  EXPECT_EQ(Files(dir_ / "played"), Files(dir_ / "replayed"));
}

}  // namespace
}  // namespace moonbarr
