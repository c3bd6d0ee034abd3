/*
 * Builds the PNG in memory as a signature followed by chunks in the order the format demands:
 * header, palette, transparency if asked, pixels, end. PutChunk frames each one with its length
 * and checksum. The pixel rows are first gathered in one buffer, then compressed as a whole into a
 * single IDAT chunk.
 */
#include "pictures/png_file.h"

#include <array>
#include <string_view>

#include "deflate.h"

namespace moonbarr {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry n is the CRC of the byte n after eight shifts, so that PutChunk needs one lookup a byte.
// For 128, seven shifts leave 1, and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// The highest byte goes first, as PNG wants it: 320 becomes 0, 0, 1, 64.
void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so it starts here.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = start; i < out.size(); ++i)
    crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  PutBigEndian(out, crc ^ 0xFFFFFFFFU);
}

}  // namespace

std::vector<std::uint8_t> PngFile(const ScreenImage& image,
                                  std::optional<std::uint8_t> transparent) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits of palette index, no interlace
  PutChunk(png, "IHDR", header);
  Bytes palette;
  for (const Rgb& colour : image.palette)
    palette.insert(palette.end(), {colour.r, colour.g, colour.b});
  PutChunk(png, "PLTE", palette);
  if (transparent) {
    Bytes alpha(image.palette.size(), 255);
    // The mask keeps the index within 16 colours: 17 would clear entry 1.
    alpha[*transparent & 15U] = 0;
    PutChunk(png, "tRNS", alpha);
  }
  // Each row: filter 0 (none), then its indices; the buffer is kept from picture to picture
  // on each thread, as fresh memory for each took longer than the work on it.
  thread_local Bytes rows;
  rows.clear();
  // One filter byte a row is added: 320 by 200 pixels take 64,000 + 200 bytes.
  rows.reserve(image.indices.size() + static_cast<std::size_t>(image.height));
  const auto width = static_cast<std::size_t>(image.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows.push_back(0);
    // The image must hold width times height indices, or this reads past their end.
    rows.insert(rows.end(), image.indices.begin() + static_cast<std::ptrdiff_t>(y * width),
                image.indices.begin() + static_cast<std::ptrdiff_t>((y + 1) * width));
  }
  PutChunk(png, "IDAT", ZlibStream(rows));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace moonbarr
