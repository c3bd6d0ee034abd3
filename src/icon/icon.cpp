#include "icon/icon.h"

#include <cmath>
#include <numbers>

#include "battlefield/battlefield.h"
#include "game/start_up.h"
#include "machine/graphics_services.h"
#include "machine/machine.h"
#include "machine/program_exit.h"

namespace moonbarr {

namespace {

// The icon is drawn in world units, 0..1000 across the sky with y growing upward, as the
// battlefield is.
constexpr double kWorld = 1000;

// The machine needs a host; drawing never waits.
class DrawingHost : public Host {
 public:
  std::int64_t Now() override { return 0; }
  void SleepUntil(std::int64_t) override {}
  void WaitForKey() override { Fatal("the icon waits for no key"); }
};

struct Star {
  double x;
  double y;
  int colour;
};

// Stars in the battlefield's five star colours.
constexpr Star kStars[] = {{140, 860, 5}, {330, 930, 7}, {250, 700, 9}, {460, 820, 6},
                           {90, 560, 8},  {560, 960, 7}, {900, 380, 5}, {400, 560, 9},
                           {200, 420, 6}, {940, 560, 8}};

// The ground: a plateau on the left that falls on a half-cosine to a lower plain.
constexpr double kPlateauHeight = 330;
constexpr double kPlateauEnd = 440;
constexpr double kPlainHeight = 150;
constexpr double kPlainStart = 790;

double GroundHeight(double x) {
  if (x <= kPlateauEnd) return kPlateauHeight;
  if (x >= kPlainStart) return kPlainHeight;
  const double t = (x - kPlateauEnd) / (kPlainStart - kPlateauEnd);
  return kPlainHeight + (kPlateauHeight - kPlainHeight) * (1 + std::cos(std::numbers::pi * t)) / 2;
}

// The left player's gun: a turret on the plateau with its barrel raised towards the moon.
constexpr double kGunX = 250;
constexpr double kTurretRadius = 110;
constexpr double kBarrelLength = 270;
constexpr double kBarrelHalfWidth = 34;
constexpr int kGunColour = 4;

// The crescent of the first game, three times the battlefield's size.
constexpr double kMoonScale = 3;
constexpr double kMoonX = 680;
constexpr double kMoonY = 740;

// Below this size a star's pixel would be a blot.
constexpr int kSmallestStarrySize = 32;

void DrawSky(int size) {
  if (size >= kSmallestStarrySize) {
    for (const Star& star : kStars) SetPoint(star.x, star.y, star.colour);
  }
  Circle(kMoonX, kMoonY, kMoonScale * kMoonRadius, 3);
  FloodFill(kMoonX, kMoonY, 3, 3);
  const double shadowX = kMoonX + kMoonScale * kFirstMoonShadowOffset;
  Circle(shadowX, kMoonY, kMoonScale * kMoonShadowRadius, 0);
  FloodFill(shadowX, kMoonY, 0, 0);
}

// The turret's lower half sinks into the ground, which is drawn over it.
void DrawGun() {
  Circle(kGunX, kPlateauHeight, kTurretRadius, kGunColour);
  FloodFill(kGunX, kPlateauHeight, kGunColour, kGunColour);
  // The barrel points up and to the right at 45 degrees: along (a, a), across (-a, a).
  const double a = std::numbers::sqrt2 / 2;
  const double side = kBarrelHalfWidth * a;
  const double reach = kBarrelLength * a;
  SetPoint(kGunX + side, kPlateauHeight - side, kGunColour);
  LineTo(kGunX + side + reach, kPlateauHeight - side + reach, kGunColour);
  LineTo(kGunX - side + reach, kPlateauHeight + side + reach, kGunColour);
  LineTo(kGunX - side, kPlateauHeight + side, kGunColour);
  LineTo(kGunX + side, kPlateauHeight - side, kGunColour);
  FloodFill(kGunX + 0.8 * reach, kPlateauHeight + 0.8 * reach, kGunColour, kGunColour);
}

void DrawLand() {
  SetPoint(0, GroundHeight(0), 15);
  for (double x = 1; x <= kWorld; ++x) LineTo(x, GroundHeight(x), 15);
  FloodFill(kWorld / 2, 1, 15, 15);
}

}  // namespace

ScreenImage DrawIcon(int size) {
  if (size < 16 || size > 256) Fatal("an icon of " + std::to_string(size) + " pixels");
  DrawingHost host;
  StartMachine(host, RunConfig{});
  InitGraphicsScreen();
  SetView(0, 0, size - 1, size - 1, kIconClear);
  // A sky of an odd number of pixels, one in from the top left, so the round rim has a
  // centre pixel.
  SetView(1, 1, size - 1, size - 1, 0);
  SetWindow(0, 0, kWorld, kWorld);
  DrawSky(size);
  DrawGun();
  DrawLand();
  Circle(kWorld / 2, kWorld / 2, kWorld / 2, 8);
  // Everything outside the rim is cleared, from a viewport one pixel larger all round, so
  // the fill reaches the rim from every side.
  SetView(0, 0, size, size);
  ResetWindow();
  for (const int corner : {0, size}) {
    FloodFill(corner, 0, kIconClear, 8);
    FloodFill(corner, size, kIconClear, 8);
  }

  const ScreenImage screen = CaptureScreen();
  ScreenImage icon;
  icon.width = size;
  icon.height = size;
  icon.palette = screen.palette;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) icon.indices.push_back(screen.At(x, y));
  }
  return icon;
}

std::vector<std::uint32_t> IconArgb(const ScreenImage& icon) {
  std::vector<std::uint32_t> argb;
  ToArgb(icon, argb);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    if (icon.indices[i] == kIconClear) argb[i] = 0;
  }
  return argb;
}

}  // namespace moonbarr
