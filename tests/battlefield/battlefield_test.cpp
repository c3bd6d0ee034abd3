#include <gtest/gtest.h>

#include <cmath>

#include "battlefield/battlefield.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "machine/graphics_services.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::PixelAt;

class Battlefield : public ::testing::Test {
 protected:
  void SetUp() override {
    StartUp();
    InitGraphicsScreen();
    ResetBattlefieldView();
  }
  test::TestMachine machine;
};

TEST_F(Battlefield, ThePaletteAndTheViewAreSetUp) {
  const int values[16] = {0, 16, 2, 43, 4, 5, 20, 33, 40, 57, 58, 59, 60, 61, 62, 24};
  const ScreenImage image = CaptureScreen();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image.palette[i], PaletteColour(values[i])) << i;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool border =
          ((x == 17 || x == 621) && y >= 80) || ((y == 80 || y == 479) && x >= 17 && x <= 621);
      ASSERT_EQ(image.At(x, y), border ? 8 : 0) << x << "," << y;
    }
  }
  SetPoint(0, 0, 15);
  EXPECT_EQ(PixelAt(18, 478), 15);
  SetPoint(1000, 1000, 15);
  EXPECT_EQ(PixelAt(620, 81), 15);
  PrintText("X");  // the text cursor is back at row 1, column 1
  EXPECT_EQ(test::CellAt(1, 1).character, 'X');
}

TEST_F(Battlefield, SlopesFollowTheHalfCosineWithTheGamesDegreeFactor) {
  state.leftPlateauEnd = 300;
  state.peakX = 400;
  state.plateauHeight[1] = 200;
  state.terrainHeight[400] = 700;
  FillLeftSlope();
  const std::pair<int, int> left[] = {{301, 200}, {302, 200}, {325, 265},
                                      {350, 439}, {351, 447}, {375, 620}};
  for (const auto& [x, height] : left) EXPECT_EQ(state.terrainHeight[x], height) << x;
  EXPECT_EQ(state.terrainHeight[400], 700);  // the summit keeps its own height

  state.rightPlateauStart = 700;
  state.plateauHeight[2] = 500;
  FillRightSlope();
  const std::pair<int, int> right[] = {{401, 700}, {450, 686}, {550, 598}, {600, 548}, {699, 500}};
  for (const auto& [x, height] : right) EXPECT_EQ(state.terrainHeight[x], height) << x;
}

TEST_F(Battlefield, PlateausOnlyAHundredApartAreDrawnAgain) {
  struct Case {
    std::uint32_t seed;
    int left;
    int right;
    int peak;  // drawn after the plateaus
  };
  // Seed 149 first draws plateaus at 695 and 595, only 100 apart: they are drawn again.
  // Seed 468 first draws them at 682 and 581, 101 apart: they stay.
  const Case cases[] = {{149, 730, 627, 589}, {468, 682, 581, 259}};
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    GenerateTerrain();
    EXPECT_EQ(state.plateauHeight[1], c.left) << c.seed;
    EXPECT_EQ(state.plateauHeight[2], c.right) << c.seed;
    EXPECT_EQ(state.peakX, c.peak) << c.seed;
  }
}

TEST_F(Battlefield, TerrainKeepsItsShapeOverManyLandscapes) {
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    SeedRandom(seed);
    GenerateTerrain();
    const auto& s = state;
    ASSERT_GT(std::abs(s.plateauHeight[1] - s.plateauHeight[2]), 100);
    ASSERT_LE(s.gunX[1], s.leftPlateauEnd - 20);
    ASSERT_GE(s.gunX[2], s.rightPlateauStart + 20);
    ASSERT_GE(s.terrainHeight[s.peakX], s.highPlateauHeight + 10);
    for (int x = 1; x <= 1000; ++x) {
      const int plateau = x <= s.peakX ? s.plateauHeight[1] : s.plateauHeight[2];
      ASSERT_GE(s.terrainHeight[x], std::min(plateau, int{s.terrainHeight[s.peakX]})) << x;
      ASSERT_LE(s.terrainHeight[x], s.terrainHeight[s.peakX]) << x;
    }
  }
}

// The left gun's pixels by row (dy) as dx ranges, relative to the gun's point.
const std::vector<std::pair<int, std::vector<int>>> kLeftGun = {
    {-11, {4, 5, 6}},
    {-10, {3, 5}},
    {-9, {2, 4}},
    {-8, {1, 3}},
    {-7, {0, 2}},
    {-6, {-1, 0, 1}},
    {-5, {-2, -1, 0, 1, 2}},
    {-4, {-3, -2, -1, 0, 1, 2, 3}},
    {-3, {-4, -3, -2, -1, 0, 1, 2, 3, 4}},
    {-2, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}}};

TEST_F(Battlefield, GunsAre137PixelsWithTheirBarrelsTowardTheEnemy) {
  state.gunX[1] = 100;
  state.plateauHeight[1] = 300;
  state.gunX[2] = 900;
  state.plateauHeight[2] = 500;
  DrawGuns();
  // The pixels of the guns' points (100, 300) and (900, 500) in the battlefield's view.
  const std::pair<int, int> points[] = {{78, 359}, {560, 279}};
  for (int player = 1; player <= 2; ++player) {
    const int colour = 3 + player;
    const int mirror = player == 1 ? 1 : -1;
    const auto [px, py] = points[player - 1];
    std::set<std::pair<int, int>> expected;
    for (const auto& [dy, dxs] : kLeftGun) {
      for (int dx : dxs) expected.insert({px + mirror * dx, py + dy});
    }
    for (int dy = -1; dy <= 5; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) expected.insert({px + dx, py + dy});
    }
    ASSERT_EQ(expected.size(), 137U);
    std::set<std::pair<int, int>> drawn;
    const ScreenImage image = CaptureScreen();
    for (int y = py - 20; y <= py + 20; ++y) {
      for (int x = px - 20; x <= px + 20; ++x) {
        if (image.At(x, y) == colour) drawn.insert({x, y});
      }
    }
    EXPECT_EQ(drawn, expected) << "player " << player;
  }
}

// The highest pixel of the ground's colour in a column of the view.
int TopOfGround(const ScreenImage& image, int x) {
  int y = 81;
  while (y < 479 && image.At(x, y) != 15) ++y;
  return y;
}

TEST_F(Battlefield, TheGroundStaysBelowItsOutlineInTheViewportsFirstColumn) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SeedRandom(seed);
    ResetBattlefieldView();
    GenerateTerrain();
    DrawScene();
    const ScreenImage image = CaptureScreen();
    // The plateau's outline as its next column shows it: the edge column has no outline
    // pixel of its own, only the ground below it.
    const int outline = TopOfGround(image, 19);
    for (int y = 81; y <= 478; ++y) {
      ASSERT_EQ(image.At(18, y), y > outline ? 15 : 0) << "seed " << seed << " row " << y;
    }
    // The last column holds the plateau's outline, level with its neighbour's, and the
    // ground below it without a gap.
    const int last = TopOfGround(image, 620);
    EXPECT_EQ(last, TopOfGround(image, 619));
    for (int y = last; y <= 478; ++y) ASSERT_EQ(image.At(620, y), 15) << y;
    int stars = 0;
    for (int y = 81; y <= 478; ++y) {
      for (int x = 18; x <= 620; ++x) stars += image.At(x, y) >= 5 && image.At(x, y) <= 9;
    }
    EXPECT_GT(stars, 300);
  }
}

// The widest lit part of the moon: the most pixels of its colour in one row.
int LitWidth() {
  const ScreenImage image = CaptureScreen();
  int widest = 0;
  for (int y = 81; y <= 478; ++y) {
    int lit = 0;
    for (int x = 18; x <= 620; ++x) lit += image.At(x, y) == 3;
    widest = std::max(widest, lit);
  }
  return widest;
}

TEST_F(Battlefield, TheCrescentThinsGameByGame) {
  state.highPlateauHeight = 25;
  const std::pair<int, std::pair<int, int>> games[] = {
      {1, {22, 24}}, {5, {12, 14}}, {9, {1, 3}}, {10, {0, 0}}};
  for (const auto& [game, width] : games) {
    ResetBattlefieldView();
    state.moonShadowOffset = 44 - 4.5F * static_cast<float>(game - 1);
    DrawMoon();
    EXPECT_GE(LitWidth(), width.first) << "game " << game;
    EXPECT_LE(LitWidth(), width.second) << "game " << game;
    EXPECT_FLOAT_EQ(state.moonShadowOffset, 44 - 4.5F * static_cast<float>(game));
  }
}

}  // namespace
}  // namespace moonbarr
