/*
 * Encodes pictures with PngFile and reads them back with libpng, to show that size, pixels and
 * palette survive and that long runs of one colour come out small. Picture builds the input from a
 * function of the coordinates, and Decode turns the encoded bytes back into plain values to
 * compare.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "web/png_file.h"

namespace moonbarr {
namespace {

// Reads an indexed PNG with libpng, the reference decoder.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> palette;
};

Decoded Decode(const std::vector<std::uint8_t>& file) {
  Decoded result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Reader {
    const std::vector<std::uint8_t>* file;
    std::size_t at = 0;
  } reader{&file};
  // libpng pulls its bytes through this callback, and reader keeps the position between calls. A
  // request past the end goes to png_error, which does not return but jumps to the setjmp below.
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->at + count > r->file->size()) png_error(p, "the file ends early");
    std::memcpy(out, r->file->data() + r->at, count);
    r->at += count;
  });
  // Has to stand before the first png_read call, since libpng jumps back here on an error. The
  // empty result then fails the caller's size checks as well.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng refused the file";
    return {};
  }
  png_read_info(png, info);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i)
    result.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  // One byte per pixel and no padding between rows, which rests on the bit depth of 8 expected
  // above: in a picture 9 wide, row 2 starts at index 18.
  result.indices.resize(static_cast<std::size_t>(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) {
    png_read_row(png, &result.indices[static_cast<std::size_t>(y) * result.width], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

ScreenImage Picture(int width, int height, const std::function<int(int, int)>& index) {
  ScreenImage image;
  image.width = width;
  image.height = height;
  image.palette = kTextColours;
  // One entry differs from the standard text colours, so a file written with a fixed palette would
  // fail the comparison.
  image.palette[3] = {1, 2, 3};
  for (int y = 0; y < height; ++y) {
    // Calls index once per pixel, row by row; the noise picture changes its state at each call and
    // so depends on this order.
    for (int x = 0; x < width; ++x) image.indices.push_back(static_cast<std::uint8_t>(index(x, y)));
  }
  return image;
}

TEST(PngFile, LibpngReadsBackEveryPixelAndColour) {
  std::uint32_t noise = 12345;
  const ScreenImage pictures[] = {
      Picture(700, 3, [](int, int) { return 0; }),  // one run, longer than a copy, across rows
      Picture(9, 7, [](int x, int y) { return (x + y) % 2 * 15; }),  // no runs at all
      Picture(640, 480,
              [&](int x, int y) {  // runs of every length, broken by noise
                noise = noise * 1103515245 + 12345;
                return y > 200 + x / 8 ? 3 : (noise >> 16) % 97 == 0 ? 15 : x / (1 + y % 300) % 16;
              }),
  };
  for (const ScreenImage& picture : pictures) {
    const Decoded decoded = Decode(PngFile(picture));
    EXPECT_EQ(decoded.width, picture.width);
    EXPECT_EQ(decoded.height, picture.height);
    EXPECT_EQ(decoded.indices, picture.indices);
    EXPECT_EQ(decoded.palette, std::vector<Rgb>(picture.palette.begin(), picture.palette.end()));
  }
}

TEST(PngFile, ABattlefieldOfRunsTakesLittleRoom) {
  const ScreenImage picture =
      Picture(640, 480, [](int x, int y) { return y > 240 + x / 10 ? 3 : 0; });
  // 640 x 480 is 307200 pixels, so the file has to stay below 15360 bytes.
  EXPECT_LT(PngFile(picture).size(), picture.indices.size() / 20);
}

}  // namespace
}  // namespace moonbarr
