/*
 * Checks palette colours and both uses of a captured screen: written as a PNG, which libpng then
 * reads back, and turned into ARGB pixels. The PNG must keep the attributes as its indices, with
 * the colours in its colour map.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/graphics_services.h"
#include "platform/screen_image.h"
#include "platform/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Palette, SixBitValuesShowFourLevelsPerChannel) {
  // The low three bits add 170 to blue, green and red, the next three add 85: 40 = 32 + 8 gives
  // {85, 0, 85}.
  const std::pair<int, Rgb> cases[] = {
      {0, {0, 0, 0}},    {16, {0, 85, 0}},   {43, {85, 170, 255}}, {40, {85, 0, 85}},
      {24, {0, 85, 85}}, {20, {170, 85, 0}}, {63, {255, 255, 255}}};
  for (const auto& [value, colour] : cases) EXPECT_EQ(PaletteColour(value), colour) << value;
}

TEST(Screenshots, AreIndexedPngsWhoseIndicesAreTheAttributes) {
  test::TestMachine machine;
  SetGraphicsScreen();
  // Attribute 15 now shows {0, 85, 85}, yet the file must still store 15 for the pixel.
  SetPalette(15, 24);
  SetPoint(3, 2, 15);
  const auto path = (std::filesystem::temp_directory_path() / "moonbarr-shot-test.png").string();
  // An empty result means success; a failure returns a message, as the last check shows.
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
  // Rows are 640 bytes long, so this is x = 3, y = 2.
  EXPECT_EQ(indices[2 * 640 + 3], 15);
  EXPECT_EQ(indices[0], 0);
  // The colour map holds three bytes an entry, and + 1 picks green.
  EXPECT_EQ(colours[15 * 3 + 1], 85);
  std::filesystem::remove(path);

  EXPECT_NE(WritePng(CaptureScreen(), "/nonexistent-folder/x.png"), "");
}

TEST(Screenshots, TheTextScreenIs720By400InTheTextColours) {
  test::TestMachine machine;
  SetTextScreen();
  SetColour(14, 1);
  ClearScreen();
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.At(719, 399), 1);
  EXPECT_EQ(image.palette[6], (Rgb{170, 85, 0}));
  std::vector<std::uint32_t> argb;
  ToArgb(image, argb);
  EXPECT_EQ(argb[0], 0xFF0000AAu);
}

}  // namespace
}  // namespace moonbarr
