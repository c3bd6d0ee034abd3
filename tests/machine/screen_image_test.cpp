/*
 * Checks the colours of six-bit palette values and follows a captured text screen to packed ARGB
 * pixels.
 */
#include <gtest/gtest.h>

#include "machine/graphics_services.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Palette, SixBitValuesShowFourLevelsPerChannel) {
  // Bits 0 to 2 add 170 to blue, green and red, and bits 3 to 5 add 85 in that order: 43 = 32 + 8
  // + 2 + 1 gives {85, 170, 255}.
  const std::pair<int, Rgb> cases[] = {
      {0, {0, 0, 0}},    {16, {0, 85, 0}},   {43, {85, 170, 255}}, {40, {85, 0, 85}},
      {24, {0, 85, 85}}, {20, {170, 85, 0}}, {63, {255, 255, 255}}};
  for (const auto& [value, colour] : cases) EXPECT_EQ(PaletteColour(value), colour) << value;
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
  // The first pixel is background 1, blue at 170 (0xAA), under a full alpha byte.
  EXPECT_EQ(argb[0], 0xFF0000AAu);
}

}  // namespace
}  // namespace moonbarr
