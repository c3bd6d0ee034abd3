#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "machine/graphics_services.h"
#include "pictures/png.h"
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

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640U);
  EXPECT_EQ(image.height, 480U);
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  EXPECT_EQ(image.colormap_entries, 16U);
  std::vector<std::uint8_t> indices(PNG_IMAGE_SIZE(image));
  std::vector<std::uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()));
  EXPECT_EQ(indices[2 * 640 + 3], 15);
  EXPECT_EQ(indices[0], 0);
  EXPECT_EQ(colours[15 * 3 + 1], 85);
  std::filesystem::remove(path);

  EXPECT_NE(WritePng(CaptureScreen(), "/nonexistent-folder/x.png"), "");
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
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels[3], 0);                        // colour 0 at (0, 0)
  EXPECT_EQ(pixels[(2 * 640 + 3) * 4 + 3], 255);  // colour 15 at (3, 2)
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace moonbarr
