// The window's scaler: where the picture lies, exact replication at whole multiples,
// blends only at the seams otherwise, and redraws of only what changed that leave the
// same canvas as a fresh draw.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scaler.h"

namespace moonbarr {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
// What a canvas holds where nothing has drawn yet.
constexpr std::uint32_t kUntouched = 0x12345678;

ScreenImage Picture(int width, int height, std::mt19937& random) {
  ScreenImage image;
  image.width = width;
  image.height = height;
  image.indices.resize(static_cast<std::size_t>(width) * height);
  for (auto& index : image.indices) index = static_cast<std::uint8_t>(random() % 16);
  image.palette = kTextColours;
  return image;
}

std::uint32_t Colour(const ScreenImage& image, int x, int y) {
  const Rgb c = image.palette[image.At(x, y)];
  return kBlack | static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 |
         c.b;
}

struct Canvas {
  Canvas(int width, int height, int pitch)
      : width(width),
        height(height),
        pitch(pitch),
        pixels(static_cast<std::size_t>(pitch) * height, kUntouched) {}
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)];
  }
  void Attach(Scaler& scaler) { scaler.SetCanvas({pixels.data(), width, height, pitch, {}}); }
  int width;
  int height;
  int pitch;
  std::vector<std::uint32_t> pixels;
};

TEST(Scaler, ThePictureIsTheCentredFourByThreeOrAWholeMultiple) {
  struct Case {
    int width;
    int height;
    bool wholeMultiple;
    Area picture;
  };
  const Case cases[] = {
      {1280, 960, false, {0, 0, 1280, 960}},    {1920, 1080, false, {240, 0, 1440, 1080}},
      {1920, 1080, true, {320, 60, 1280, 960}}, {1280, 1024, false, {0, 32, 1280, 960}},
      {1280, 1024, true, {0, 32, 1280, 960}},   {600, 400, true, {33, 0, 533, 400}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureArea(c.width, c.height, c.wholeMultiple), c.picture)
        << c.width << "x" << c.height << (c.wholeMultiple ? " whole multiple" : "");
  }
}

TEST(Scaler, WholeMultiplesReplicateEveryPixelInsideBlackBars) {
  struct Case {
    int width;
    int height;
    bool wholeMultiple;
  };
  const Case cases[] = {{640, 480, false}, {1280, 960, false}, {1920, 1080, true}};
  std::mt19937 random(7);
  const ScreenImage image = Picture(640, 480, random);
  for (const Case& c : cases) {
    Canvas canvas(c.width, c.height, c.width + 3);
    Scaler scaler(c.wholeMultiple);
    canvas.Attach(scaler);
    scaler.Draw(image);
    const Area picture = PictureArea(c.width, c.height, c.wholeMultiple);
    const int times = picture.width / 640;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                            y < picture.y + picture.height;
        const std::uint32_t expected =
            inside ? Colour(image, (x - picture.x) / times, (y - picture.y) / times) : kBlack;
        wrong += canvas.At(x, y) != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
  }
}

TEST(Scaler, OtherScalesBlendOnlyWhereOnePixelMeetsTheNext) {
  // Columns of one pixel, alternately black and white, at 2.25 (640 to 1440) and at
  // 1.78 (the text screen's 720 to 1280): a seam holds at most one blended pixel, a grey
  // between the two. From twice the size on, every source column also shows unblended, so
  // no two blends meet.
  struct Case {
    int sourceWidth;
    int sourceHeight;
    int canvasWidth;
    int canvasHeight;
    bool everyColumnUnblended;
  };
  const Case cases[] = {{640, 480, 1920, 1080, true}, {720, 400, 1280, 960, false}};
  for (const Case& c : cases) {
    ScreenImage image;
    image.width = c.sourceWidth;
    image.height = c.sourceHeight;
    image.palette = kTextColours;
    for (int y = 0; y < c.sourceHeight; ++y) {
      for (int x = 0; x < c.sourceWidth; ++x) image.indices.push_back(x % 2 ? 15 : 0);
    }
    Canvas canvas(c.canvasWidth, c.canvasHeight, c.canvasWidth);
    Scaler scaler;
    canvas.Attach(scaler);
    scaler.Draw(image);
    const Area picture = PictureArea(c.canvasWidth, c.canvasHeight, false);
    const int y = picture.y + picture.height / 2;
    int blended = 0;
    int runs = 0;
    std::uint32_t previous = 0;
    for (int x = picture.x; x < picture.x + picture.width; ++x) {
      const std::uint32_t pixel = canvas.At(x, y);
      if (pixel != kBlack && pixel != 0xFFFFFFFF) {
        ++blended;
        const std::uint32_t grey = pixel & 0xFF;
        EXPECT_EQ(pixel, kBlack | grey << 16 | grey << 8 | grey) << "at x " << x;
        EXPECT_FALSE(c.everyColumnUnblended && canvas.At(x - 1, y) != kBlack &&
                     canvas.At(x - 1, y) != 0xFFFFFFFF)
            << "two blended pixels side by side at x " << x;
      } else if (pixel != previous) {
        ++runs;
      }
      previous = pixel;
    }
    if (c.everyColumnUnblended) {
      EXPECT_EQ(runs, c.sourceWidth);
    }
    EXPECT_GT(blended, 0);
    EXPECT_LT(blended, c.sourceWidth);
  }
}

// Random small changes, a new palette and a change of screen: after each frame the canvas
// is what a fresh draw of that picture gives, and every pixel that changed lies in an area
// the frame reported.
TEST(Scaler, RedrawingOnlyTheChangesGivesTheSameCanvasAndReportsThem) {
  struct Case {
    int width;
    int height;
    bool wholeMultiple;
  };
  const Case cases[] = {
      {1280, 960, false}, {1920, 1080, false}, {1920, 1080, true}, {1003, 701, false}};
  for (const Case& c : cases) {
    std::mt19937 random(11);
    Canvas canvas(c.width, c.height, c.width + 5);
    Scaler scaler(c.wholeMultiple);
    canvas.Attach(scaler);
    ScreenImage image = Picture(640, 480, random);
    scaler.Draw(image);
    for (int frame = 1; frame <= 24; ++frame) {
      if (frame == 8) {
        image.palette[3] = {255, 0, 128};
      } else if (frame == 16) {
        image = Picture(720, 400, random);
      } else {
        for (int changes = random() % 4; changes >= 0; --changes) {
          const std::size_t at = random() % image.indices.size();
          image.indices[at] =
              static_cast<std::uint8_t>((image.indices[at] + 1 + random() % 15) % 16);
        }
      }
      const std::vector<std::uint32_t> before = canvas.pixels;
      const std::vector<Area> areas = scaler.Draw(image);

      Canvas fresh(c.width, c.height, c.width + 5);
      Scaler freshScaler(c.wholeMultiple);
      fresh.Attach(freshScaler);
      freshScaler.Draw(image);
      if (canvas.pixels != fresh.pixels) {
        std::size_t i = 0;
        while (canvas.pixels[i] == fresh.pixels[i]) ++i;
        FAIL() << c.width << "x" << c.height << ", frame " << frame << ": pixel "
               << i % canvas.pitch << "," << i / canvas.pitch << " differs from a fresh draw";
      }
      int unreported = 0;
      for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == canvas.pixels[i]) continue;
        const int x = static_cast<int>(i % canvas.pitch);
        const int y = static_cast<int>(i / canvas.pitch);
        bool reported = false;
        for (const Area& a : areas) {
          reported |= x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
        }
        unreported += !reported;
      }
      EXPECT_EQ(unreported, 0) << c.width << "x" << c.height << ", frame " << frame;
    }
  }
}

// A window the display paints black: its canvas's memory is never filled, and only what was
// drawn and reported goes to the display. Through a dark start, changes, a panel drawn over
// it, a lost picture sent again, a new palette and the canvas forgotten, the display always
// shows what a fresh draw of the picture gives, and the start touches only the lines that
// show something.
TEST(Scaler, ABlankCanvasShowsWhatAFreshDrawGivesAndTouchesOnlyWhatShows) {
  struct Case {
    int width;
    int height;
    bool wholeMultiple;
  };
  const Case cases[] = {
      {1280, 960, false}, {1920, 1080, false}, {1003, 701, false}, {1920, 1080, true}};
  for (const Case& c : cases) {
    std::mt19937 random(5);
    Canvas canvas(c.width, c.height, c.width + 2);
    std::vector<std::uint32_t> display(canvas.pixels.size(), kBlack);
    Scaler scaler(c.wholeMultiple);
    scaler.SetCanvas({canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, {}}, true);
    const auto send = [&](const std::vector<Area>& areas) {
      for (const Area& a : areas) {
        for (int y = a.y; y < a.y + a.height; ++y) {
          const auto at = static_cast<std::size_t>(y) * canvas.pitch + a.x;
          std::copy_n(&canvas.pixels[at], a.width, &display[at]);
        }
      }
    };
    const auto expectShows = [&](const ScreenImage& image, const char* step) {
      Canvas fresh(c.width, c.height, c.width + 2);
      Scaler freshScaler(c.wholeMultiple);
      fresh.Attach(freshScaler);
      freshScaler.Draw(image);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const auto at = static_cast<std::size_t>(y) * canvas.pitch + x;
          if (display[at] != fresh.pixels[at]) {
            ADD_FAILURE() << c.width << "x" << c.height << ", " << step << ": pixel " << x << ","
                          << y << " shows " << std::hex << display[at] << ", not "
                          << fresh.pixels[at];
            return;
          }
        }
      }
    };

    // A text screen, black but for two lines of text.
    ScreenImage image;
    image.width = 720;
    image.height = 400;
    image.palette = kTextColours;
    image.indices.assign(720 * 400, 0);
    for (int y : {40, 41, 42, 300}) {
      for (int x = 100; x < 400; x += 3) image.indices[static_cast<std::size_t>(y) * 720 + x] = 7;
    }
    send(scaler.Draw(image));
    expectShows(image, "the dark start");
    int touched = 0;
    for (int y = 0; y < c.height; ++y) touched += canvas.At(c.width - 1, y) != kUntouched;
    EXPECT_GT(touched, 0);
    EXPECT_LT(touched, c.height / 8) << c.width << "x" << c.height;

    for (int frame = 1; frame <= 12; ++frame) {
      const char* step = "a change";
      if (frame == 4) {
        // A panel drawn over the picture, as the window draws one.
        const Area panel{c.width / 4, c.height / 3, c.width / 2, c.height / 5};
        scaler.Settle(panel);
        for (int y = panel.y; y < panel.y + panel.height; ++y) {
          for (int x = panel.x; x < panel.x + panel.width; ++x) {
            canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch + x] = 0xFF00FF00;
          }
        }
        send({panel});
        scaler.Forget();
        step = "a panel gone";
      } else if (frame == 6) {
        std::fill(display.begin(), display.end(), kBlack);
        step = "the picture lost, sent again";
        send(scaler.Held());
        expectShows(image, step);
        continue;
      } else if (frame == 8) {
        image.palette[0] = {0, 0, 170};
        step = "a new palette";
      } else if (frame == 10) {
        image.palette = kTextColours;
        step = "the palette back";
      } else {
        for (int changes = random() % 40; changes >= 0; --changes) {
          const std::size_t at = random() % image.indices.size();
          image.indices[at] = static_cast<std::uint8_t>(random() % 16);
        }
      }
      send(scaler.Draw(image));
      expectShows(image, step);
    }
  }
}

TEST(Scaler, AnUnchangedPictureChangesNothingUntilTheCanvasIsForgotten) {
  std::mt19937 random(3);
  const ScreenImage image = Picture(640, 480, random);
  Canvas canvas(1440, 1080, 1440);
  Scaler scaler;
  canvas.Attach(scaler);
  scaler.Draw(image);
  EXPECT_TRUE(scaler.Draw(image).empty());
  scaler.Forget();
  const std::vector<Area> areas = scaler.Draw(image);
  ASSERT_EQ(areas.size(), 1U);
  EXPECT_EQ(areas[0], (Area{0, 0, 1440, 1080}));
}

}  // namespace
}  // namespace moonbarr
