/*
 * Turns what the virtual PC shows into an indexed picture, and that into 32-bit pixels or a PNG
 * file. CaptureScreen takes the text or the graphics path by the machine's mode; both give one
 * palette index per byte, row by row, with 16 colours beside them. ToArgb and WritePng work from
 * that copy alone, so only the capture needs a started machine.
 */
#include "platform/screen_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/font.h"
#include "platform/machine_state.h"

namespace moonbarr {

namespace {
constexpr int kTextCellWidth = 9;
constexpr std::uint8_t kLineGraphicsFirst = 192;
constexpr std::uint8_t kLineGraphicsLast = 223;

// Goes by scanline rather than by cell, so that out only ever moves forward: each text row is
// passed over kCellHeight times, once for each line of its glyphs. A cell adds 8 + 1 pixels a
// line, which must stay equal to kTextCellWidth or out would leave the buffer.
ScreenImage CaptureText(const Machine& pc) {
  ScreenImage image;
  image.width = kColumns * kTextCellWidth;
  image.height = kTextRows * kCellHeight;
  image.palette = kTextColours;
  image.indices.resize(static_cast<std::size_t>(image.width) * image.height);
  std::uint8_t* out = image.indices.data();
  for (int row = 0; row < kTextRows; ++row) {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int column = 0; column < kColumns; ++column) {
        const TextCell& cell = pc.cells[row * kColumns + column];
        const std::uint8_t bits = kFontGlyphs[cell.character][y];
        // The mask keeps the index within the 16 colours: a foreground of 20 is drawn in colour 4.
        const std::uint8_t fg = cell.foreground & 15;
        const std::uint8_t bg = cell.background;
        // The highest bit is the leftmost pixel: 0xC0 gives two foreground pixels, then six of
        // background.
        for (int x = 0; x < 8; ++x) *out++ = (bits & (0x80 >> x)) ? fg : bg;
        // The ninth column continues the line-drawing characters and is blank for the rest.
        const bool joins =
            cell.character >= kLineGraphicsFirst && cell.character <= kLineGraphicsLast;
        *out++ = (joins && (bits & 1)) ? fg : bg;
      }
    }
  }
  return image;
}

ScreenImage CaptureGraphics(const Machine& pc) {
  ScreenImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.indices = pc.pixels;
  for (std::size_t i = 0; i < 16; ++i) image.palette[i] = PaletteColour(pc.palette[i]);
  return image;
}

// Closes the file on WritePng's early returns; unique_ptr does not call it for a null pointer.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

const std::array<Rgb, 16> kTextColours = {{{0, 0, 0},
                                           {0, 0, 170},
                                           {0, 170, 0},
                                           {0, 170, 170},
                                           {170, 0, 0},
                                           {170, 0, 170},
                                           {170, 85, 0},
                                           {170, 170, 170},
                                           {85, 85, 85},
                                           {85, 85, 255},
                                           {85, 255, 85},
                                           {85, 255, 255},
                                           {255, 85, 85},
                                           {255, 85, 255},
                                           {255, 255, 85},
                                           {255, 255, 255}}};

Rgb PaletteColour(int value) {
  // Bits 0..2 are blue, green and red at two thirds; bits 3..5 add a third each.
  const auto level = [value](int strong, int weak) {
    // For value 20 (bits 2 and 4 set) red is 85 * 2 = 170, green 85 * 1 = 85 and blue 0, the same
    // brown as entry 6 of kTextColours.
    return static_cast<std::uint8_t>(85 * (2 * ((value >> strong) & 1) + ((value >> weak) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

ScreenImage CaptureScreen() {
  const Machine& pc = Pc();
  return pc.mode == ScreenMode::kText ? CaptureText(pc) : CaptureGraphics(pc);
}

void ToArgb(const ScreenImage& image, std::vector<std::uint32_t>& argb) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = image.palette[i];
    // The top byte is full opacity; red 170 alone becomes 0xFFAA0000.
    colours[i] = 0xFF000000u | (static_cast<std::uint32_t>(c.r) << 16) |
                 (static_cast<std::uint32_t>(c.g) << 8) | c.b;
  }
  // Sizing the caller's vector lets its storage be used again from one picture to the next.
  argb.resize(image.indices.size());
  for (std::size_t i = 0; i < image.indices.size(); ++i) argb[i] = colours[image.indices[i] & 15];
}

std::string WritePng(const ScreenImage& image, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is null when either allocation failed, so one test covers both; the destroy call accepts
  // a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot write " + path + ": out of memory";
  }
  // With no error handlers given, libpng reports a failure in the calls below by jumping back here
  // with a nonzero value. The jump runs no destructors, so locals made between here and the last
  // png call must stay trivially destructible. file was opened earlier and is closed by the
  // return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path;
  }
  png_init_io(png, file.get());
  // A run writes a snapshot at every key wait: quick compression beats the last kilobytes.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  png_set_PLTE(png, info, palette.data(), 16);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, &image.indices[static_cast<std::size_t>(y) * image.width]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // release() takes the file from its owner so that it is closed just once, here, where the result
  // can be tested: buffered bytes may reach the disk only now.
  if (std::fclose(file.release()) != 0) {
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  return "";
}

}  // namespace moonbarr
