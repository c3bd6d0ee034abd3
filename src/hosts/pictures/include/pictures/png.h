// The picture files the hosts write: screenshots and snapshots, as 8-bit indexed PNG.
#pragma once

#include <string>

#include "machine/screen_image.h"

namespace moonbarr {

// Writes an 8-bit indexed PNG whose palette indices are the colour indices. Returns an
// empty string, or what went wrong.
std::string WritePng(const ScreenImage& image, const std::string& path);

}  // namespace moonbarr
