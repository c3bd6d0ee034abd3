/*
 * Drives the drawing services on a test machine and reads the outcome back as pixels. The fixture
 * switches to the graphics screen, after which a viewport, and for some tests a world window,
 * decides how later coordinates are read. SetPoint, LineTo and DrawMacro share a last point that
 * each moves on, so the order of calls within a case matters. Expected pixels are in screen
 * coordinates, not in those of the viewport.
 */
#include <gtest/gtest.h>

#include <set>

#include "machine/graphics_services.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "machine/text_services.h"
#include "support/screen_reader.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Scans the whole screen, so a stray pixel anywhere breaks the equality with the expected set.
Pixels PixelsOf(int colour) {
  const ScreenImage image = CaptureScreen();
  Pixels found;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == colour) found.insert({x, y});
    }
  }
  return found;
}

// GoogleTest makes a new fixture for each test and constructs machine before SetUp runs, so no
// drawing state passes from one test to the next.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { SetGraphicsScreen(); }
  // The battlefield's viewport and world window.
  static void Battlefield() {
    // The view is 602 columns and 397 rows from edge to edge. World y grows upwards: (0, 0) is the
    // bottom left pixel (18, 478).
    SetView(18, 81, 620, 478, 0, 8);
    SetWindow(0, 0, 1000, 1000);
  }
  test::TestMachine machine;
};

TEST_F(Graphics, WorldPointsLandOnTheirPixels) {
  Battlefield();
  struct Case {
    double x, y;
    int column, row;
  };
  // Positions are rounded: x = 3 lies 3 * 602 / 1000 = 1.806 columns from 18 and lands on 20,
  // while x = 0.83 gives 0.49966 and stays on 18.
  const Case cases[] = {{0, 0, 18, 478},    {1000, 1000, 620, 81}, {1000, 0, 620, 478},
                        {1, 10, 19, 474},   {2, 25, 19, 468},      {3, 500, 20, 279},
                        {10, 800, 24, 160}, {500, 975, 319, 91},   {999, 1000, 619, 81},
                        {0.83, 0, 18, 478}};
  for (const Case& c : cases) {
    SetPoint(c.x, c.y, 15);
    EXPECT_EQ(PixelsOf(15), (Pixels{{c.column, c.row}})) << c.x << ", " << c.y;
    // Blacks the pixel out again, or the next case would find two.
    SetPoint(c.x, c.y, 0);
  }
}

TEST_F(Graphics, SetPointReducesColoursToFourBitsAndClipsToTheViewport) {
  SetView(10, 10, 20, 20);
  // 62 is binary 111110, whose low four bits are 14.
  SetPoint(0, 0, 62);
  EXPECT_EQ(test::PixelAt(10, 10), 14);
  SetPoint(-1, 5, 14);  // outside, not drawn, but the line starts from it
  LineTo(2, 5, 12);
  EXPECT_EQ(PixelsOf(12), (Pixels{{10, 15}, {11, 15}, {12, 15}}));
}

TEST_F(Graphics, LinesFollowTheDecisionRuleWhicheverEndComesFirst) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels pixels;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {1, 3, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {0, 3, 2, 1, {{0, 3}, {1, 2}, {2, 1}}},
      {3, 5, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
      {4, 4, 4, 4, {{4, 4}}},
  };
  for (const Case& c : cases) {
    ClearScreen();
    // The start is set in colour 0, so the pixels found in colour 9, the start included, all come
    // from LineTo.
    SetPoint(c.x1, c.y1, 0);
    LineTo(c.x2, c.y2, 9);
    EXPECT_EQ(PixelsOf(9), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(Graphics, CircleRadiiAreMeasuredInVerticalWorldUnits) {
  Battlefield();
  // A world unit is 397 / 1000 of a row: radius 70 gives 27.79, so 28 pixels. Radii 1 and 0 would
  // round to 0 but are drawn with the least radius, 1.
  const std::pair<double, int> cases[] = {{70, 28}, {78, 31}, {3, 1}, {2, 1}, {1, 1}, {0, 1}};
  for (const auto& [radius, pixels] : cases) {
    ClearScreen();
    Circle(500, 500, radius, 3);
    const Pixels drawn = PixelsOf(3);
    int top = 1000;
    int bottom = -1;
    int left = 1000;
    int right = -1;
    for (const auto& [x, y] : drawn) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    EXPECT_EQ(bottom - top, 2 * pixels) << radius;
    // The width equals the height in pixels although the world's scales differ; measured across,
    // radius 70 would be 42 columns.
    EXPECT_EQ(right - left, 2 * pixels) << radius;
  }
  ClearScreen();
  Circle(500, 500, 1, 14);
  EXPECT_EQ(PixelsOf(14), (Pixels{{319, 278}, {319, 280}, {318, 279}, {320, 279}}));
}

// A 20 x 20 viewport at (10, 10).
class Fill : public Graphics {
 protected:
  void SetUp() override {
    Graphics::SetUp();
    SetView(10, 10, 29, 29);
  }
};

TEST_F(Fill, NeverClimbsInsideTheViewportsEdgeColumns) {
  SetPoint(1, 5, 15);  // a line that begins one column inside the left edge
  LineTo(19, 5, 15);
  // The seed is pixel (15, 20), below the line on row 15. The line starts at column 11, so column
  // 10 is an open gap, yet the fill neither colours it nor climbs through it.
  FloodFill(5, 10, 15, 15);
  const ScreenImage image = CaptureScreen();
  for (int y = 10; y <= 29; ++y) {
    for (int x = 10; x <= 29; ++x) {
      const bool ground = y > 15 || (y == 15 && x > 10);
      EXPECT_EQ(image.At(x, y), ground ? 15 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(image.At(9, 20), 0);  // never beyond the viewport
}

TEST_F(Fill, DoesNotPassBetweenDiagonalNeighbours) {
  SetPoint(0, 0, 15);
  LineTo(19, 19, 15);
  // The seed lies below the diagonal, whose pixels touch just at their corners. A fill that also
  // spread diagonally would slip through and colour (25, 12).
  FloodFill(2, 15, 4, 15);
  EXPECT_EQ(test::PixelAt(12, 25), 4);
  EXPECT_EQ(test::PixelAt(25, 12), 0);
  EXPECT_EQ(test::PixelAt(11, 29), 4);
}

TEST_F(Fill, SeedsOfTheBorderOrFillColour) {
  // A frame of colour 6, split by a row of colour 14 across its inside.
  SetPoint(0, 0, 6);
  // Each line starts where the last one ended, so these four corners close the frame begun at (0,
  // 0).
  for (const auto& [x, y] : {std::pair{19, 0}, {19, 19}, {0, 19}, {0, 0}}) LineTo(x, y, 6);
  SetPoint(1, 10, 14);
  LineTo(18, 10, 14);

  FloodFill(0, 0, 14, 6);  // a seed of the border colour fills nothing
  EXPECT_EQ(test::PixelAt(15, 15), 0);

  FloodFill(5, 15, 14, 6);
  EXPECT_EQ(test::PixelAt(15, 25), 14);  // the lower part is filled
  EXPECT_EQ(test::PixelAt(15, 15), 0);   // the fill-colour row never seeds the upper part

  SetPoint(5, 5, 14);
  FloodFill(5, 5, 14, 6);  // a seed already of the fill colour still fills its run...
  EXPECT_EQ(test::PixelAt(11, 15), 14);
  EXPECT_EQ(test::PixelAt(15, 13), 14);  // ...and spreads from it
}

TEST_F(Graphics, DrawingMacrosMoveInPixelsFromTheLastPoint) {
  Battlefield();
  SetPoint(500, 500, 0);  // pixel (319, 279)
  // r3 draws columns 319 to 322, bd2 moves down two rows without drawing, and L3 draws back to
  // 319. e1 then goes one up and right in colour 4 and recolours its starting pixel (319, 281),
  // which is why that one is missing from colour 2.
  DrawMacro("c2 r3 bd2 L3;C4,e1");
  EXPECT_EQ(
      PixelsOf(2),
      (Pixels{{319, 279}, {320, 279}, {321, 279}, {322, 279}, {320, 281}, {321, 281}, {322, 281}}));
  EXPECT_EQ(PixelsOf(4), (Pixels{{319, 281}, {320, 280}}));
  // Without a number the move is one pixel, here from (320, 280) down to (320, 281).
  DrawMacro("D");  // the macro colour stays
  EXPECT_EQ(PixelsOf(4), (Pixels{{319, 281}, {320, 280}, {320, 281}}));
  test::ExpectRefused([] { DrawMacro("x5"); });
  test::ExpectRefused([] { DrawMacro("c"); });
}

TEST_F(Graphics, ViewportsFillFrameAndClear) {
  // The fill covers (10, 20) to (50, 40), and the frame lies one pixel outside it, from (9, 19) to
  // (51, 41).
  SetView(50, 40, 10, 20, 9, 8);  // corners are sorted
  EXPECT_EQ(test::PixelAt(10, 20), 9);
  EXPECT_EQ(test::PixelAt(50, 40), 9);
  EXPECT_EQ(test::PixelAt(9, 19), 8);
  EXPECT_EQ(test::PixelAt(51, 41), 8);
  EXPECT_EQ(test::PixelAt(52, 41), 0);
  ClearScreen();  // only the viewport; the last point goes to its centre
  EXPECT_EQ(test::PixelAt(10, 20), 0);
  EXPECT_EQ(test::PixelAt(9, 19), 8);
  // The centre of this view is (20, 10) in its own coordinates, so the line has no length and sets
  // the single pixel (30, 30).
  LineTo(20, 10, 7);
  EXPECT_EQ(test::PixelAt(10 + 20, 20 + 10), 7);
  EXPECT_EQ(test::PixelAt(10 + 20, 20 + 10 - 1), 0);
  SetView(0, 0, 639, 479, std::nullopt, 8);  // a frame outside the screen is clipped away
  // Refused are a view past column 639, a view of no width and a window of no height.
  test::ExpectRefused([] { SetView(0, 0, 640, 10); });
  test::ExpectRefused([] { SetView(5, 5, 5, 10); });
  test::ExpectRefused([] { SetWindow(0, 1, 10, 1); });
}

TEST_F(Graphics, TheBackgroundColourChangesOnlyPaletteAttributeZero) {
  SetPalette(3, 43);
  SetPalette(24, 168);  // attribute 8, value 40
  SetColour(5, 1);
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.palette[0], (Rgb{0, 0, 170}));
  // 43 is binary 101011: the low three bits add 170 to red, green and blue, the high three add 85,
  // here 0 + 85, 170 + 0 and 170 + 85.
  EXPECT_EQ(image.palette[3], (Rgb{85, 170, 255}));
  EXPECT_EQ(image.palette[8], (Rgb{85, 0, 85}));
  EXPECT_EQ(image.palette[6], (Rgb{170, 85, 0}));
  SetPoint(1, 1);
  EXPECT_EQ(test::PixelAt(1, 1), 5);  // the foreground is also the drawing colour
}

// Does without the fixture on purpose, since its SetUp would switch to the graphics screen.
TEST(GraphicsServices, NeedTheGraphicsScreen) {
  test::TestMachine machine;
  test::ExpectRefused([] { SetPoint(1, 1, 1); });
  test::ExpectRefused([] { SetPalette(1, 1); });
}

}  // namespace
}  // namespace moonbarr
