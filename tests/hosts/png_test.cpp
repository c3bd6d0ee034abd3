/*
 * Draws on a test machine's screen, captures it, writes it with WritePng and reads the result back
 * through libpng's simplified API or as raw bytes. WritePng reports by string: empty means
 * success, anything else is the reason it failed. The drawing and capture calls take no machine
 * argument, so each test declares its TestMachine before using them.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "machine/graphics_services.h"
#include "machine/utf8.h"
#include "pictures/png.h"
#include "support/files.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Screenshots, AreIndexedPngsWhoseIndicesAreTheAttributes) {
  test::TestMachine machine;
  SetGraphicsScreen();
  SetPalette(15, 24);
  SetPoint(3, 2, 15);
  const auto path = (std::filesystem::temp_directory_path() / "moonbarr-shot-test.png").string();
  ASSERT_EQ(WritePng(CaptureScreen(), path), "");

  // libpng needs the struct zeroed and its version set before the read begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640U);
  EXPECT_EQ(image.height, 480U);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  EXPECT_EQ(image.colormap_entries, 16U);
  // Both sizes come from fields the begin call filled in: 640 * 480 = 307200 index bytes, and 16 *
  // 3 = 48 colour bytes.
  std::vector<std::uint8_t> indices(PNG_IMAGE_SIZE(image));
  std::vector<std::uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()));
  // One byte per pixel, rows packed: x 3, y 2 is byte 1283.
  EXPECT_EQ(indices[2 * 640 + 3], 15);
  EXPECT_EQ(indices[0], 0);
  // Byte 46, the green of entry 15 in RGB order.
  EXPECT_EQ(colours[15 * 3 + 1], 85);
  std::filesystem::remove(path);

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
  // The unnamed stream closes at the end of this statement, so the old content is on disk before
  // WritePng replaces it.
  std::ofstream(dir / "old.png") << "old";
  ASSERT_EQ(WritePng(image, (dir / "old.png").string()), "");
  EXPECT_EQ(test::ReadFile(dir / "old.png"), png);

  const std::pair<fs::path, std::string> unwritable[] = {
      {dir / "folder", "Is a directory"},
      {dir / "missing" / "x.png", "No such file or directory"},
  };
  for (const auto& [path, why] : unwritable) {
    EXPECT_EQ(WhyPngNotWritable(path.string()), why);
    EXPECT_EQ(WritePng(image, path.string()), "cannot write " + Quoted(path.string()) + ": " + why);
  }
  // Nothing else was made: no temporary file is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "old.png", "shot.png"}));
  fs::remove_all(dir);
}

TEST(Screenshots, OneIndexCanBeTransparent) {
  test::TestMachine machine;
  SetGraphicsScreen();
  SetPoint(3, 2, 15);
  const auto path = (std::filesystem::temp_directory_path() / "moonbarr-clear-test.png").string();
  ASSERT_EQ(WritePng(CaptureScreen(), path, 0), "");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA);
  // Set before PNG_IMAGE_SIZE, which computes from the format; with no colour map requested,
  // finish_read takes null for it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels[3], 0);                        // colour 0 at (0, 0)
  // Four bytes per pixel with alpha last: 1283 * 4 + 3 = 5135.
  EXPECT_EQ(pixels[(2 * 640 + 3) * 4 + 3], 255);  // colour 15 at (3, 2)
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace moonbarr
