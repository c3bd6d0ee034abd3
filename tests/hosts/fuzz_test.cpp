// Random input of every kind a user can give: key scripts over many seeds, mutated replay
// files, and random command lines to the real program. Every run ends normally, for lack
// of keys, or refused with one line, within a bound of waits, without a crash, a hang or
// a sanitizer's report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "hosting/replay_file.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "machine/program_exit.h"
#include "support/files.h"
#include "support/program.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

// The headless host, with a limit on how often the program may wait.
class BoundedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void SleepUntil(std::int64_t deadline) override {
    if (++sleeps > kMaxSleeps) throw std::runtime_error("the run does not end");
    HeadlessHost::SleepUntil(deadline);
  }
  static constexpr long kMaxSleeps = 20'000'000;
  long sleeps = 0;
};

// Plays the keys and expects the run to end normally or for lack of keys.
void ExpectRunEnds(const std::vector<KeyPress>& keys, const RunConfig& config,
                   const std::string& what) {
  BoundedHost host(KeyFeeder(keys), "", "");
  const int status = RunGame(host, config).status;
  EXPECT_TRUE(status == kExitNormal || status == kExitKeysUsedUp)
      << what << " seed " << config.seed << " ended with " << status;
}

class Fuzz : public test::FolderTest {
 protected:
  std::mt19937 random_{2026};
  std::size_t Below(std::size_t n) { return random_() % n; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
};

TEST_F(Fuzz, RandomKeysNeverCrashOrHang) {
  const std::vector<KeyPress> alphabet = {
      {0, kScanUp},    {0, kScanDown},  {0, kScanLeft}, {0, kScanRight},
      {kCodeEnter, 0}, {kCodeSpace, 0}, {0, kScanF1},   {kCodeEsc, 0},
      {'y', 0},        {'Y', 0},        {'n', 0},       {'1', 0},
      {'9', 0},        {'0', 0},        {'q', 0},       {0, kScanF1 + 9}};
  const std::vector<int> weights = {6, 3, 8, 8, 8, 4, 1, 1, 3, 1, 1, 2, 2, 1, 2, 1};
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  for (int run = 0; run < 60; ++run) {
    std::vector<KeyPress> keys(static_cast<std::size_t>(50 + run * 5));
    for (KeyPress& key : keys) key = alphabet[static_cast<std::size_t>(pick(random_))];
    RunConfig config;
    config.seed = random_();
    config.commandTail = run % 3 == 0 ? "S9" : "";
    ExpectRunEnds(keys, config, "run " + std::to_string(run));
  }
}

TEST_F(Fuzz, MutatedReplayFilesAreReadOrRefusedInOneLine) {
  const std::string recorded = In("recorded.txt");
  {
    ReplayRecorder recorder;
    ASSERT_EQ(recorder.Open(recorded, 1994, {1994, 3, 1, 9, 5, 0}, "S5"), "");
    for (const char* key :
         {"right", "right", "up", "left", "enter", "enter", "f1", "enter", "esc", "space"}) {
      std::string error;
      ASSERT_EQ(recorder.KeyTaken(ParseKeyScript(key, error)->front()), "");
    }
  }
  const std::string original = test::ReadFile(recorded);
  const std::size_t header = original.find('\n') + 1;

  const std::vector<std::string> pieces = {
      "\n",
      "\r\n",
      "\r",
      " ",
      "*",
      "*99999",
      "0",
      "9",
      "\xEF\xBB\xBF",
      std::string(1, '\0'),
      "\xFF",
      "\xC3\xA9",
      "keys ",
      "keys 5*100000 5*100000\n",
      "behaviour 2\n",
      "seed 4294967296\n",
      "clock 2099-12-31T23:59:59\n",
      "tail \x1B[2J\n",
      "keys " + std::string(kMaxReplayLine, 'x') + "\n",
      "scan:",
      "code:255",
      "alt+",
      "enter*3 ",
  };
  for (int round = 0; round < 400; ++round) {
    std::string mutated = original;
    for (std::size_t change = Below(4) + 1; change > 0; --change) {
      // Mostly after the first line, which a change makes no replay at all.
      const std::size_t from = Below(8) == 0 ? 0 : std::min(header, mutated.size());
      const std::size_t at = from + Below(mutated.size() - from + 1);
      switch (Below(5)) {
        case 0:  // a byte changed
          if (at < mutated.size()) mutated[at] = static_cast<char>(random_());
          break;
        case 1:  // something inserted
          mutated.insert(at, Pick(pieces));
          break;
        case 2:  // a piece cut out
          mutated.erase(at, Below(20));
          break;
        case 3:  // a line repeated
          mutated.insert(at, mutated.substr(at, mutated.find('\n', at) - at));
          break;
        default:  // the end cut off
          mutated.resize(at);
          break;
      }
    }
    const std::string path = In("mutated.txt");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << mutated;
    std::string error;
    const auto replay = ReadReplayFile(path, error);
    if (!replay) {
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_LT(error.size(), path.size() + 200) << error.substr(0, 300);
      continue;
    }
    // A replay that reads is played, up to a few thousand of its keys.
    std::vector<KeyPress> keys = replay->keys;
    keys.resize(std::min<std::size_t>(keys.size(), 3000));
    RunConfig config;
    config.seed = replay->seed;
    config.clock = replay->clock;
    config.commandTail = replay->tail;
    ExpectRunEnds(keys, config, "round " + std::to_string(round));
  }
}

// The real program on random command lines; always headless, so that no window opens.
TEST_F(Fuzz, RandomCommandLinesEndWithADocumentedStatus) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(In("replay.txt")) << "moonbarr-replay 1\nbehaviour 1\nseed 5\nclock "
                                     "1994-03-01T09:05:00\ntail S9\nkeys space enter esc space\n";
  std::ofstream(In("garbage.txt")) << "moonbarr-replay 1\nseed x\n";
  // Options, each with the kinds of value it may be given, good and bad.
  const std::vector<std::string> numbers = {"0",  "1", "16", "17",   "4294967295", "4294967296",
                                            "-1", "x", "",   "7\n8", "\x1B[2J"};
  const std::vector<std::string> clocks = {"1994-03-01T09:05:00",
                                           "2100-01-01T00:00:00",
                                           "1980-02-29T23:59:59",
                                           "1981-02-29T00:00:00",
                                           "x",
                                           "1994-03-01T09:05:00\nseed 9"};
  const std::vector<std::string> scripts = {"5 esc space",
                                            "space enter*3 esc space",
                                            "right*300 up left*50 enter",
                                            "entr",
                                            "code:256 x",
                                            "scan:255 alt+q f10 code:0",
                                            "5*100000 " + std::string(9, '5'),
                                            "\xC3\xA9 \xFF\xFE",
                                            "",
                                            " ",
                                            "5\nesc\tspace",
                                            "\x1B[31m"};
  // Pictures and recordings go to the test's folder only; the devices (where the system has
  // them) are read, or written by the recorder, which never replaces a file.
  const std::vector<std::string> files = {In("replay.txt"),      In("garbage.txt"),  In("folder"),
                                          In("missing.txt"),     In("out.txt"),      In("out.png"),
                                          In("folder/0001.png"), In("nowhere/x.png")};
  std::vector<std::string> replays = files;
  replays.insert(replays.end(), {"/dev/null", "/dev/zero"});
  std::vector<std::string> records = files;
  records.push_back("/dev/full");
  const std::vector<std::string> tails = {"S9",         "s1",       "/s5",   "S",
                                          "x y",        "\xC3\xA9", "--",    "S5\nseed 99",
                                          "\x1B[2J S3", "\xC0\xB5", "S\x7F", "\t"};
  const std::vector<std::string> opponents = {"left", "right", "both", "none", "", "right\n"};
  const std::vector<std::pair<std::string, const std::vector<std::string>*>> options = {
      {"--help", nullptr},
      {"--version", nullptr},
      {"--mute", nullptr},
      {"--fullscreen", nullptr},
      {"--seed", &numbers},
      {"--scale", &numbers},
      {"--clock", &clocks},
      {"--keys", &scripts},
      {"--keys", &scripts},
      {"--record", &records},
      {"--replay", &replays},
      {"--snapshots", &files},
      {"--screenshot", &files},
      {"--sead", &numbers},
      {"--seed=7", nullptr},
      {"--mute=yes", nullptr},
      {"-x", nullptr},
      {"", &tails},
      {"", &tails},
      {"--computer", &opponents},
      {"--level", &numbers},
      {"--integer-scale", nullptr},
  };
  const std::string errors = In("stderr.txt");
  for (int run = 0; run < 120; ++run) {
    std::vector<std::string> args = {MOONBARR_BINARY, "--headless"};
    for (std::size_t n = Below(4); n > 0; --n) {
      const auto& [option, given] = Pick(options);
      if (!option.empty()) args.push_back(option);
      if (given && Below(10) != 0) args.push_back(Pick(*given));
    }
    test::Launch launch;
    launch.args.assign(args.begin() + 1, args.end());
    launch.errors = errors;
    // A run that does not end within a minute hangs.
    const std::optional<int> ended = test::RunProgram(args[0], launch);

    std::string line;
    for (std::size_t i = 1; i < args.size(); ++i) line += " '" + args[i] + "'";
    const std::string said = test::ReadFile(errors);
    ASSERT_TRUE(ended) << line << " hangs or was killed\n" << said;
    const int status = *ended;
    EXPECT_TRUE(status >= 0 && status <= 3) << line << " ended with " << status << "\n" << said;
    // Standard error holds the program's own lines only.
    std::istringstream lines(said);
    int count = 0;
    for (std::string one; std::getline(lines, one); ++count) {
      EXPECT_TRUE(one.starts_with("moonbarr: ") || one.starts_with("Try 'moonbarr --help'"))
          << line << "\n"
          << said;
    }
    EXPECT_LE(count, 2) << line << "\n" << said;
  }
}

}  // namespace
}  // namespace moonbarr
