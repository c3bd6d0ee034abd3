// The screen as the bytes of a PNG file, in plain C++ for every build: the window's and the
// headless run's pictures and the page's screenshot (the browser build has no libpng or zlib).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/screen_image.h"

namespace moonbarr {

// An 8-bit indexed PNG: each pixel's palette index is its colour index, the palette the
// picture's 16 colours, and one index fully transparent if asked. The pixels are compressed
// by deflate, with copies of what came before (the runs and repeated rows a screen of this
// game mostly is) and codes fitted to the picture, or deflate's fixed codes where they take
// less room.
std::vector<std::uint8_t> PngFile(const ScreenImage& image,
                                  std::optional<std::uint8_t> transparent = std::nullopt);

}  // namespace moonbarr
