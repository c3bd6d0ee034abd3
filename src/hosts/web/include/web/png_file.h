// The screen as an 8-bit indexed PNG file, written without libpng (which the browser build
// does not have): the pixels' colour indices and the 16 colours, as the program's own
// snapshots hold them.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/screen_image.h"

namespace moonbarr {

// The bytes of the PNG file. The pixels are compressed as runs of one colour, which is
// what a screen of this game mostly is.
std::vector<std::uint8_t> PngFile(const ScreenImage& image);

}  // namespace moonbarr
