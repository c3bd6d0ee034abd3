// What the hosts ask of the system behaves alike on every system: a file replaced at once
// (also over an existing one, which Windows' own rename refuses), a name claimed only once,
// a folder never opened as a file, full paths as the system writes them, the local time,
// and random bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/system_random.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using Platform = test::FolderTest;

TEST_F(Platform, FilesAreReplacedWholeClaimedOnceAndNeverFolders) {
  std::ofstream(In("old.txt"), std::ios::binary) << "old";
  std::ofstream(In("new.txt"), std::ios::binary) << "new";
  EXPECT_EQ(MoveIntoPlace(In("new.txt"), In("old.txt")), 0);
  EXPECT_EQ(test::ReadFile(In("old.txt")), "new");
  EXPECT_FALSE(fs::exists(In("new.txt")));
  EXPECT_EQ(MoveIntoPlace(In("missing.txt"), In("old.txt")), ENOENT);

  EXPECT_EQ(CreateNewFile(In("claimed.png")), 0);
  EXPECT_EQ(CreateNewFile(In("claimed.png")), EEXIST);
  EXPECT_EQ(CreateNewFile(In("missing/x.png")), ENOENT);

  fs::create_directory(dir_ / "folder");
  for (const char* mode : {"rb", "wb"}) {
    errno = 0;
    EXPECT_EQ(OpenFile(In("folder"), mode), nullptr) << mode;
    EXPECT_EQ(errno, EISDIR) << mode;
  }
  std::FILE* file = OpenFile(In("old.txt"), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);

  EXPECT_EQ(WriteAccess(dir_.string(), true), 0);
  EXPECT_EQ(WriteAccess(In("old.txt"), false), 0);
  EXPECT_NE(WriteAccess(In("missing"), true), 0);
}

TEST_F(Platform, PathsAreUtf8EvenWithAccents) {
  const std::string folder = In("Jos\xC3\xA9");
  fs::create_directory(PathOf(folder));
  const std::string file = folder + "/caf\xC3\xA9.txt";
  std::FILE* written = OpenFile(file, "wb");
  ASSERT_NE(written, nullptr);
  std::fputs("x", written);
  std::fclose(written);
  EXPECT_TRUE(fs::exists(PathOf(file)));
  EXPECT_EQ(test::FilesIn(PathOf(folder)).front().first, "caf\xC3\xA9.txt");
  EXPECT_EQ(MoveIntoPlace(file, folder + "/th\xC3\xA9.txt"), 0);
  EXPECT_TRUE(fs::exists(PathOf(folder + "/th\xC3\xA9.txt")));
}

TEST(PlatformPaths, AFullPathIsTheSystemsOwn) {
  EXPECT_TRUE(IsFullPath(kFullPathExample));
  EXPECT_TRUE(IsFullPath(fs::temp_directory_path().string()));
  for (const char* relative : {"shots", "./shots", "~/shots", ""}) {
    EXPECT_FALSE(IsFullPath(relative)) << relative;
  }
}

TEST(PlatformClockAndRandom, TheLocalTimeAndRandomBytes) {
  const std::tm local = LocalTime(std::time(nullptr));
  EXPECT_GE(local.tm_year + 1900, 2024);
  EXPECT_LE(local.tm_mon, 11);

  // 32 bytes twice: never all alike, and never the same twice.
  unsigned char first[32] = {};
  unsigned char second[32] = {};
  ASSERT_EQ(SystemRandom(first, sizeof first), 0);
  ASSERT_EQ(SystemRandom(second, sizeof second), 0);
  EXPECT_NE(std::string(first, first + 32), std::string(second, second + 32));
  EXPECT_NE(std::string(first, first + 32), std::string(32, static_cast<char>(first[0])));
  // More than one call of the system's gives at once.
  std::string large(1000, '\0');
  EXPECT_EQ(SystemRandom(large.data(), large.size()), 0);
  EXPECT_NE(large.find_first_not_of('\0', 500), std::string::npos);
}

}  // namespace
}  // namespace moonbarr
