// What the program's files meet only on a POSIX system: links, pipes, devices, and a file
// replaced while a reader still has it open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "hosting/replay_file.h"
#include "machine/graphics_services.h"
#include "pictures/png.h"
#include "support/files.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using FilesOnPosix = test::FolderTest;

// Only a regular file is replaced by renaming: a link keeps its place and its target gets the
// picture, a pipe is written into; a reader of the old file keeps reading the old file.
TEST_F(FilesOnPosix, APictureGoesThroughALinkIntoAPipeAndPastAReader) {
  test::TestMachine machine;
  const ScreenImage image = CaptureScreen();
  ASSERT_EQ(WritePng(image, In("shot.png")), "");
  const std::string png = test::ReadFile(In("shot.png"));

  std::ofstream(In("target.png")) << "old";
  fs::create_symlink("target.png", In("link.png"));
  std::ifstream reader(In("target.png"), std::ios::binary);
  ASSERT_EQ(WritePng(image, In("link.png")), "");
  EXPECT_TRUE(fs::is_symlink(In("link.png")));
  EXPECT_EQ(test::ReadFile(In("target.png")), png);
  std::string old;
  reader >> old;
  EXPECT_EQ(old, "old");

  ASSERT_EQ(mkfifo(In("pipe").c_str(), 0600), 0);
  std::string piped;
  std::thread pipeReader([&] { piped = test::ReadFile(In("pipe")); });
  EXPECT_EQ(WhyPngNotWritable(In("pipe")), "");
  EXPECT_EQ(WritePng(image, In("pipe")), "");
  pipeReader.join();
  EXPECT_EQ(piped, png);
  EXPECT_TRUE(fs::is_fifo(In("pipe")));
}

TEST_F(FilesOnPosix, AFullDiskIsSaidOnceAndEndlessZerosAreNoReplay) {
  ReplayRecorder full;
  EXPECT_EQ(full.Open("/dev/full", 1, {}, ""),
            "cannot write the replay file '/dev/full': No space left on device");
  // Said once: what follows writes nothing and says nothing more.
  EXPECT_EQ(full.KeyTaken({13, 0}), "");
  EXPECT_EQ(full.Close(), "");

  std::string error;
  EXPECT_FALSE(ReadReplayFile("/dev/zero", error));
  EXPECT_NE(error.find("'/dev/zero': not a moonbarr replay file"), std::string::npos) << error;
}

}  // namespace
}  // namespace moonbarr
