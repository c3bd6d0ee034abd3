// PNG files as libpng, an encoder's reference decoder, reads them: to check the game's own
// encoder, and to compare pictures by their pixels and colours rather than their bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen_image.h"

namespace moonbarr::test {

struct DecodedPng {
  int width = 0;
  int height = 0;
  int colourType = 0;  // 3: indexed
  int bitDepth = 0;
  std::vector<std::uint8_t> indices;  // the rows' bytes: for 8-bit indexed, one index a pixel
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> alpha;  // the palette's opacities, if the file gives them

  // The same picture: the same pixels, palette and transparency, however either file is
  // compressed.
  bool operator==(const DecodedPng&) const = default;
};

// The picture in the bytes of a PNG file; nothing, and libpng's reason in why, if libpng
// refuses them.
std::optional<DecodedPng> DecodePng(const std::string& bytes, std::string& why);
std::optional<DecodedPng> DecodePng(const std::vector<std::uint8_t>& bytes, std::string& why);
std::optional<DecodedPng> ReadPng(const std::filesystem::path& path, std::string& why);

}  // namespace moonbarr::test
