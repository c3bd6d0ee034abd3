// The picture files the hosts write: screenshots and snapshots, as 8-bit indexed PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/screen_image.h"

namespace moonbarr {

// Writes an 8-bit indexed PNG whose palette indices are the colour indices, with one index
// fully transparent if asked. Returns an empty string, or what went wrong.
// A picture is written under a temporary name beside its place and renamed into it when
// whole, so that a full disk or a killed program never leaves half a picture; a path that
// is a device or a pipe (/dev/null, /dev/stdout) is written into.
std::string WritePng(const ScreenImage& image, const std::string& path,
                     std::optional<std::uint8_t> transparent = std::nullopt);

// Whether WritePng could write the path, without writing anything: an empty string, or
// the system's reason why not.
std::string WhyPngNotWritable(const std::string& path);

}  // namespace moonbarr
