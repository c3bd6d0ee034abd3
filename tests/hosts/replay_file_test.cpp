#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hosting/replay_file.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "machine/utf8.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

class ReplayFile : public test::FolderTest {
 protected:
  std::string Write(const std::string& text, const std::string& name = "replay.txt") {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

const std::string kHeader = "moonbarr-replay 1\n";
const std::string kSeedAndClock = "seed 1\nclock 1994-03-01T09:05:00\n";

TEST_F(ReplayFile, WhatIsRecordedReadsBack) {
  const std::string path = (dir_ / "recorded.txt").string();
  const std::vector<KeyPress> keys = {{'5', 0}, {0, kScanRight}, {kCodeEnter, 0},
                                      {' ', 0}, {130, 0},        {0, 32}};
  {
    ReplayRecorder recorder;
    ASSERT_EQ(recorder.Open(path, 123456789, {2026, 12, 17, 23, 59, 1}, "/s7 x"), "");
    for (const KeyPress key : keys) ASSERT_EQ(recorder.KeyTaken(key), "");
    // Each key is on disk as soon as it is taken.
    EXPECT_NE(test::ReadFile(path).find("keys scan:32\n"), std::string::npos);
    EXPECT_EQ(recorder.Close(), "");
  }
  // The fixed first line, then the behaviour the series was played with.
  EXPECT_TRUE(test::ReadFile(path).starts_with("moonbarr-replay 1\nbehaviour 1\n"))
      << test::ReadFile(path);
  std::string error;
  const auto replay = ReadReplayFile(path, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->seed, 123456789U);
  EXPECT_EQ(replay->clock, (CivilTime{2026, 12, 17, 23, 59, 1}));
  EXPECT_EQ(replay->tail, "/s7 x");
  EXPECT_EQ(replay->keys, keys);
}

TEST_F(ReplayFile, AFailedWriteNamesTheFileAndTheReason) {
  ReplayRecorder nowhere;
  EXPECT_EQ(nowhere.Open("/nonexistent-folder/r.txt", 1, {}, ""),
            "cannot write the replay file '/nonexistent-folder/r.txt': No such file or directory");
  // A full disk is tried in files_posix_test.cpp.
}

TEST_F(ReplayFile, FilesFromOtherEditorsAndOlderRecordersAreRead) {
  const std::string body = "seed 7\nclock 1994-03-01T09:05:00\ntail S5\nkeys 5 esc*2\n\nkeys\n";
  const auto crlf = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
      text.insert(at, "\r");
    }
    return text;
  };
  const std::string versions[] = {
      kHeader + body,                             // without a behaviour line: behaviour 1
      kHeader + "behaviour 1\n" + body,           // as recorded today
      crlf(kHeader + body),                       // CR LF line ends
      "\xEF\xBB\xBF" + kHeader + body,            // a UTF-8 byte-order mark
      "\xEF\xBB\xBF" + crlf(kHeader + body),      // both
      kHeader + body.substr(0, body.size() - 1),  // no line end after the last line
  };
  for (const std::string& text : versions) {
    std::string error;
    // As a file, and as the text of a file dropped on the web page.
    for (const auto& replay :
         {ReadReplayFile(Write(text), error), ReadReplayText(text, "dropped.replay", error)}) {
      ASSERT_TRUE(replay) << text << error;
      EXPECT_EQ(replay->seed, 7U);
      EXPECT_EQ(replay->tail, "S5");
      EXPECT_EQ(replay->keys, (std::vector<KeyPress>{{'5', 0}, {27, 0}, {27, 0}}));
    }
  }
}

TEST_F(ReplayFile, MalformedFilesSayWhatIsWrong) {
  const std::string header = kHeader;
  const std::string good = kSeedAndClock;
  const std::string longLine(kMaxReplayLine + 1, 'x');
  const std::pair<std::string, const char*> cases[] = {
      {"", "not a moonbarr replay"},
      {"moonbarr-replay 2\n" + good, "not a moonbarr replay"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + header + good, "not a moonbarr replay"},
      {longLine + "\n", "not a moonbarr replay"},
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
      {header + "behaviour 0\n" + good, "line 2: recorded for behaviour 0 of the game"},
      {header + "behaviour 2\n" + good, "behaviour 2 of the game; this moonbarr plays behaviour 1"},
      {header + "behaviour one\n" + good, "'one'"},
      {header + good + "keys " + longLine + "\n", "line 4: longer than 65536 bytes"},
      // An error quotes what it must, in one short line.
      {header + good + "keys " + longLine + " \n", "longer than"},
      {header + good + "keys enter " + std::string(500, 'y') + "\n", "'yyyyyyyy"},
      // The keys of a run are bounded however they are spread over the lines.
      {header + good + "keys 5*100000 5*100000 5*100000 5*100000 5*100000\n" +
           "keys 5*100000 5*100000 5*100000 5*100000 5*100000 5\n",
       "line 5: more keys than a run may be given (1000000)"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    const std::string path = Write(text);
    EXPECT_FALSE(ReadReplayFile(path, error)) << text.substr(0, 80);
    EXPECT_NE(error.find(why), std::string::npos) << error.substr(0, 200);
    EXPECT_TRUE(error.starts_with(Quoted(path))) << error.substr(0, 200);
    EXPECT_LT(error.size(), path.size() + 152) << error.substr(0, 200);
    // The text of the same file, dropped on the web page, is refused alike, by its name.
    std::string textError;
    EXPECT_FALSE(ReadReplayText(text, "dropped.replay", textError));
    EXPECT_EQ(textError, "'dropped.replay'" + error.substr(Quoted(path).size()));
  }
}

TEST_F(ReplayFile, WhatIsNoReplayIsRefusedWithoutReadingItAll) {
  // A file of a gigabyte, sparse, with a valid first line or none; a folder. (Endless zeros
  // are tried in files_posix_test.cpp.)
  const std::string sparse = Write(kHeader + kSeedAndClock, "sparse.txt");
  fs::resize_file(sparse, 1ULL << 30);
  const std::string huge = Write("", "huge.txt");
  fs::resize_file(huge, 1ULL << 30);
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "tail S5\n";
  std::string big = kHeader + kSeedAndClock;
  while (big.size() <= kMaxReplayBytes) big += lines;
  const std::pair<std::string, std::string> cases[] = {
      {sparse, Quoted(sparse) + ": line 4: longer than 65536 bytes"},
      {huge, Quoted(huge) + ": not a moonbarr replay file"},
      {dir_.string(), "cannot read the replay file " + Quoted(dir_.string()) + ": Is a directory"},
      {Write(big, "big.txt"), Quoted((dir_ / "big.txt").string()) + ": larger than 32 MB"},
      {(dir_ / "missing.txt").string(), "No such file or directory"},
  };
  for (const auto& [path, why] : cases) {
    std::string error;
    EXPECT_FALSE(ReadReplayFile(path, error)) << path;
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace moonbarr
