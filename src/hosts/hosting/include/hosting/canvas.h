// A window's or a page's canvas of 32-bit pixels: where their channels lie, and its
// rectangles. Plain C++.
#pragma once

#include <cstdint>

#include "machine/screen_image.h"

namespace moonbarr {

// Where the channels of a 32-bit canvas pixel lie; alpha is the bits that make it opaque.
struct PixelFormat {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  std::uint32_t alpha = 0xFF000000;
};

// A colour as a canvas pixel of this format.
inline std::uint32_t Packed(const Rgb& colour, const PixelFormat& format) {
  return format.alpha | static_cast<std::uint32_t>(colour.r) << format.redShift |
         static_cast<std::uint32_t>(colour.g) << format.greenShift |
         static_cast<std::uint32_t>(colour.b) << format.blueShift;
}

// Where a host draws: width x height pixels of this format, pitch pixels from one row to the
// next.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  PixelFormat format;
};

// A rectangle of the canvas, in pixels.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Area&) const = default;
};

}  // namespace moonbarr
