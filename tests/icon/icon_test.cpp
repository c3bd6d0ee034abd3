/*
 * Checks the drawn icon by its features, not against a stored picture, so one set of rules serves
 * all the sizes in kIconSizes. A single pass over the pixels tests the round outline and gathers
 * colour counts and positions, from which the places of moon, gun and ground are judged. The
 * second test checks the conversion of palette indices to ARGB.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battlefield/battlefield.h"
#include "icon/icon.h"
#include "machine/screen_image.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

constexpr int kMoon = 3;
constexpr int kGun = 4;
constexpr int kRim = 8;
constexpr int kGround = 15;

TEST(Icon, AGunOnAPlateauUnderTheMoonOnARoundSkyAtEverySize) {
  test::TestMachine machine;
  InitGraphicsScreen();
  const auto battlefieldPalette = CaptureScreen().palette;

  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const ScreenImage icon = DrawIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    EXPECT_EQ(icon.palette, battlefieldPalette);

    // The round sky fills a circle one pixel in from the top left: clear outside it, whole
    // inside.
    const double centre = size / 2;
    // Size 16 gives centre 8 and radius 7, so the circle runs from 1 to 15.
    const double radius = (size - 2) / 2.0;
    int counts[16] = {};
    int gunOnGround = 0;
    int moonHigh = 0;
    double moonX = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int colour = icon.At(x, y);
        const double distance = std::hypot(x - centre, y - centre);
        // Pixels within one of the edge are tested neither way, as rounding may put them on either
        // side.
        if (distance > radius + 1) {
          EXPECT_EQ(colour, kIconClear) << x << "," << y;
        } else if (distance < radius - 1) {
          EXPECT_NE(colour, kIconClear) << x << "," << y;
        }
        ++counts[colour];
        // The check on y + 1 keeps At inside the icon on the bottom row.
        gunOnGround += colour == kGun && y + 1 < size && icon.At(x, y + 1) == kGround;
        moonHigh += colour == kMoon && y <= centre;
        if (colour == kMoon) moonX += x;
      }
    }
    EXPECT_GT(counts[kRim], 0);
    EXPECT_GT(counts[kGround], counts[kGun]);
    EXPECT_GT(gunOnGround, 0) << "the gun stands on the ground";
    // Must stop the test here, since the mean below divides by this count.
    ASSERT_GT(counts[kMoon], 0);
    EXPECT_EQ(moonHigh, counts[kMoon]) << "the moon is in the upper half";
    EXPECT_GT(moonX / counts[kMoon], centre) << "the moon is on the right";
  }
}

TEST(Icon, ItsClearPixelsAreTransparentAndTheRestOpaqueInTheirColours) {
  const ScreenImage icon = DrawIcon(16);
  const std::vector<std::uint32_t> argb = IconArgb(icon);
  ASSERT_EQ(argb.size(), 256U);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb c = icon.palette[icon.indices[i]];
    const std::uint32_t opaque = 0xFF000000U | c.r << 16 | c.g << 8 | c.b;
    // A clear pixel is zero in all four channels, not just in alpha.
    EXPECT_EQ(argb[i], icon.indices[i] == kIconClear ? 0U : opaque) << i;
  }
}

}  // namespace
}  // namespace moonbarr
