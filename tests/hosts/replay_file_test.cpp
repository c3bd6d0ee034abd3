#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosting/replay_file.h"
#include "machine/key_codes.h"

namespace moonbarr {
namespace {

TEST(ReplayFile, WhatIsRecordedReadsBack) {
  const auto path = (std::filesystem::temp_directory_path() / "moonbarr-replay-test.txt").string();
  {
    ReplayRecorder recorder;
    ASSERT_EQ(recorder.Open(path, 123456789, {2026, 12, 17, 23, 59, 1}, "/s7 x"), "");
    for (const KeyPress key : {KeyPress{'5', 0}, KeyPress{0, kScanRight}, KeyPress{kCodeEnter, 0},
                               KeyPress{' ', 0}, KeyPress{130, 0}, KeyPress{0, 32}}) {
      recorder.KeyTaken(key);
    }
    // Each key is on disk as soon as it is taken.
    std::ifstream early(path);
    std::stringstream text;
    text << early.rdbuf();
    EXPECT_NE(text.str().find("keys scan:32\n"), std::string::npos);
  }
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().substr(0, 18), "moonbarr-replay 1\n");
  std::string error;
  const auto replay = ParseReplay(text.str(), error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->seed, 123456789U);
  EXPECT_EQ(replay->clock, (CivilTime{2026, 12, 17, 23, 59, 1}));
  EXPECT_EQ(replay->tail, "/s7 x");
  EXPECT_EQ(replay->keys,
            (std::vector<KeyPress>{
                {'5', 0}, {0, kScanRight}, {kCodeEnter, 0}, {' ', 0}, {130, 0}, {0, 32}}));
  std::filesystem::remove(path);
  ReplayRecorder nowhere;
  EXPECT_NE(nowhere.Open("/nonexistent-folder/r.txt", 1, {}, ""), "");
}

TEST(ReplayFile, MalformedFilesSayWhatIsWrong) {
  const std::string header = "moonbarr-replay 1\n";
  const std::string good = "seed 1\nclock 1994-03-01T09:05:00\n";
  const std::pair<std::string, const char*> cases[] = {
      {"", "not a moonbarr replay"},
      {"moonbarr-replay 2\n" + good, "not a moonbarr replay"},
      {header + "clock 1994-03-01T09:05:00\n", "no seed"},
      {header + "seed 1\n", "no clock"},
      {header + "seed x\n" + good, "line 2"},
      {header + good + "keys enter bogus\n", "bogus"},
      {header + good + "speed 9\n", "speed"},
      {header + "seed 1\nclock 1994-13-01T09:05:00\n", "1994-13-01"},
      // A tail as the command line would refuse it, a key that is not UTF-8.
      {header + good + "tail S5\x1B[2J\n", "'S5\\x1B[2J' holds a control character"},
      {header + good + "tail S\xC0\xB5\n", "is not valid UTF-8"},
      {header + good + "keys \xC0\xB5\n", "line 4: key '\\xC0\\xB5' is not valid UTF-8"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    EXPECT_FALSE(ParseReplay(text, error)) << text;
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
  std::string error;
  const auto replay = ParseReplay(header + good + "tail\r\nkeys\n\nkeys 5 esc*2\n", error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->tail, "");
  EXPECT_EQ(replay->keys.size(), 3U);
}

}  // namespace
}  // namespace moonbarr
