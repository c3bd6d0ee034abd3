// The picture files the hosts write: screenshots and snapshots, as 8-bit indexed PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/screen_image.h"

namespace moonbarr {

// Writes an 8-bit indexed PNG whose palette indices are the colour indices, with one index
// fully transparent if asked. Returns an empty string, or what went wrong.
std::string WritePng(const ScreenImage& image, const std::string& path,
                     std::optional<std::uint8_t> transparent = std::nullopt);

}  // namespace moonbarr
