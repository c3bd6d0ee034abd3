/*
 * Encodes indexed pictures with PngFile and has libpng decode them again, so that an independent
 * decoder judges the result. The inputs are patterns computed pixel by pixel and golden screens
 * read from disk, both held as a ScreenImage. The round-trip tests share one comparison of size,
 * indices and palette and then look at transparency. The last test compares only lengths, with
 * zlib's output as the measure.
 */
#include "pictures/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "support/png_reader.h"

namespace moonbarr {
namespace {

// Calls index once for each pixel, row by row from the left, so a function that carries a noise
// state gives the same picture on every run.
ScreenImage Picture(int width, int height, const std::function<int(int, int)>& index) {
  ScreenImage image;
  image.width = width;
  image.height = height;
  image.palette = kTextColours;
  // An entry of the picture's own: an encoder that wrote kTextColours instead of the given palette
  // would be caught.
  image.palette[3] = {1, 2, 3};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.indices.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  return image;
}

// A screen of the game, as a golden picture holds it.
ScreenImage Screen(const std::string& name) {
  std::string why;
  const auto decoded = test::ReadPng(std::filesystem::path(MOONBARR_GOLDEN_DIR) / name, why);
  // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns an
  // image; a failed read gives an empty one.
  EXPECT_TRUE(decoded) << name << ": " << why;
  ScreenImage image;
  if (!decoded) return image;
  image.width = decoded->width;
  image.height = decoded->height;
  image.indices = decoded->indices;
  std::copy_n(decoded->palette.begin(), 16, image.palette.begin());
  return image;
}

// libpng, the reference decoder, finds an 8-bit indexed picture whose indices are the
// picture's colour indices and whose palette is its 16 colours.
void ExpectReadBack(const ScreenImage& picture, const std::vector<std::uint8_t>& file,
                    const std::string& what) {
  std::string why;
  const auto decoded = test::DecodePng(file, why);
  ASSERT_TRUE(decoded) << what << ": " << why;
  EXPECT_EQ(decoded->colourType, 3) << what;
  EXPECT_EQ(decoded->bitDepth, 8) << what;
  EXPECT_EQ(decoded->width, picture.width) << what;
  EXPECT_EQ(decoded->height, picture.height) << what;
  EXPECT_EQ(decoded->indices, picture.indices) << what;
  EXPECT_EQ(decoded->palette, std::vector<Rgb>(picture.palette.begin(), picture.palette.end()))
      << what;
}

TEST(PngFile, LibpngReadsBackEveryPixelAndColour) {
  std::uint32_t noise = 12345;
  const struct {
    const char* what;
    ScreenImage picture;
  } cases[] = {
      {"one run, longer than a copy, across rows", Picture(700, 3, [](int, int) { return 0; })},
      {"no runs at all", Picture(9, 7, [](int x, int y) { return (x + y) % 2 * 15; })},
      {"runs of every length, broken by noise",
       Picture(640, 480,
               [&](int x, int y) {
                 noise = noise * 1103515245 + 12345;
                 // At x = 80 the plain area of index 3 begins below row 210. Above it about one
                 // pixel in 97 is 15, and the rest hold each index for 1 + y pixels, so for 10 at
                 // row 9.
                 return y > 200 + x / 8 ? 3 : (noise >> 16) % 97 == 0 ? 15 : x / (1 + y % 300) % 16;
               })},
      {"noise of every colour", Picture(320, 200,
                                        [&](int, int) {
                                          noise = noise * 1103515245 + 12345;
                                          return (noise >> 16) % 16;
                                        })},
      {"the title screen", Screen("series/0002.png")},
      {"a battlefield after a hit", Screen("hit/0004.png")},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> file = PngFile(c.picture);
    ExpectReadBack(c.picture, file, c.what);
    std::string why;
    EXPECT_TRUE(test::DecodePng(file, why)->alpha.empty()) << c.what << ": no index is transparent";
  }
}

TEST(PngFile, OneIndexCanBeTransparent) {
  const ScreenImage picture = Picture(16, 4, [](int x, int) { return x; });
  for (const std::uint8_t clear : {0, 9}) {
    const std::vector<std::uint8_t> file = PngFile(picture, clear);
    ExpectReadBack(picture, file, "clear " + std::to_string(clear));
    std::string why;
    std::vector<std::uint8_t> alpha(16, 255);
    // With clear = 9, entry 9 is 0 and the other fifteen stay 255, which is opaque.
    alpha[clear] = 0;
    EXPECT_EQ(test::DecodePng(file, why)->alpha, alpha);
  }
}

// A screen of this game takes no more room than zlib's quickest level gives its rows (which
// the program's pictures had before they had an encoder of their own).
TEST(PngFile, ScreensTakeNoMoreRoomThanZlibsQuickestLevel) {
  for (const char* name : {"series/0002.png", "hit/0004.png", "near_miss/0006.png"}) {
    const ScreenImage screen = Screen(name);
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < screen.height; ++y) {
      // PNG puts a filter type before each row; 0 means unfiltered, so a row of 640 pixels becomes
      // 641 bytes.
      rows.push_back(0);
      rows.insert(rows.end(), screen.indices.begin() + y * screen.width,
                  screen.indices.begin() + (y + 1) * screen.width);
    }
    std::vector<std::uint8_t> zlib(compressBound(rows.size()));
    // Goes in as the buffer's capacity and comes back as the compressed length; compressBound
    // covers the worst case, so the buffer cannot be too small.
    uLongf size = zlib.size();
    ASSERT_EQ(compress2(zlib.data(), &size, rows.data(), rows.size(), 1), Z_OK);
    EXPECT_LE(PngFile(screen).size(), size + 100) << name;  // the chunks and the palette
  }
}

}  // namespace
}  // namespace moonbarr
