/*
 * Writes captured screens to real files with WritePng and checks both the picture and what is left
 * on disk. The first test sets a colour and a pixel, captures the screen and decodes the file. The
 * second works in the fixture's folder and covers overwriting, targets that cannot be written, and
 * leftovers. An empty string from WritePng means success; otherwise it holds the error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "machine/graphics_services.h"
#include "machine/utf8.h"
#include "pictures/png.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Screenshots, AreIndexedPngsWhoseIndicesAreTheAttributes) {
  test::TestMachine machine;
  SetGraphicsScreen();
  // Gives attribute 15 another colour, which must show in palette entry 15 while the pixel's index
  // stays 15.
  SetPalette(15, 24);
  SetPoint(3, 2, 15);
  const auto folder = test::FreshFolder("moonbarr-shot-test");
  const auto path = (folder / "shot.png").string();
  ASSERT_EQ(WritePng(CaptureScreen(), path), "");

  std::string why;
  const auto decoded = test::ReadPng(path, why);
  ASSERT_TRUE(decoded) << why;
  EXPECT_EQ(decoded->width, 640);
  EXPECT_EQ(decoded->height, 480);
  EXPECT_EQ(decoded->colourType, 3);
  EXPECT_EQ(decoded->palette.size(), 16U);
  // Indices run row after row, 640 to a row, so the pixel at x = 3, y = 2 is number 1283.
  EXPECT_EQ(decoded->indices[2 * 640 + 3], 15);
  EXPECT_EQ(decoded->indices[0], 0);
  EXPECT_EQ(decoded->palette[15].g, 85);
  std::filesystem::remove_all(folder);

  EXPECT_NE(WritePng(CaptureScreen(), "/nonexistent-folder/x.png"), "");
}

using PictureFiles = test::FolderTest;

// A picture appears whole or not at all: it is renamed into place. (Links, pipes and devices
// are tried in files_posix_test.cpp.)
TEST_F(PictureFiles, AreWrittenWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  test::TestMachine machine;
  const ScreenImage image = CaptureScreen();
  const fs::path dir = dir_;
  fs::create_directories(dir / "folder");
  ASSERT_EQ(WritePng(image, (dir / "shot.png").string()), "");
  const std::string png = test::ReadFile(dir / "shot.png");
  EXPECT_TRUE(png.starts_with("\x89PNG"));
  // The temporary stream closes at the end of this statement, so the old contents are in the file
  // before WritePng replaces it.
  std::ofstream(dir / "old.png") << "old";
  ASSERT_EQ(WritePng(image, (dir / "old.png").string()), "");
  EXPECT_EQ(test::ReadFile(dir / "old.png"), png);

  const std::pair<fs::path, std::string> unwritable[] = {
      {dir / "folder", "Is a directory"},
      {dir / "missing" / "x.png", "No such file or directory"},
  };
  for (const auto& [path, why] : unwritable) {
    EXPECT_EQ(WhyPngNotWritable(path.string()), why);
    // The check gives the bare reason; WritePng puts the quoted path before the same reason.
    EXPECT_EQ(WritePng(image, path.string()), "cannot write " + Quoted(path.string()) + ": " + why);
  }
  // Nothing else was made: no temporary file is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "old.png", "shot.png"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace moonbarr
