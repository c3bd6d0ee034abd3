#include "web/png_file.h"

#include <array>
#include <string_view>

namespace moonbarr {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = start; i < out.size(); ++i)
    crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  PutBigEndian(out, crc ^ 0xFFFFFFFFU);
}

// Writes the bits of a deflate stream, least significant first.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {
    buffer_ |= bits << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ -= 8;
    }
  }
  // A Huffman code goes most significant bit first.
  void PutCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    Put(reversed, length);
  }
  void Flush() {
    if (used_ > 0) Put(0, 8 - used_);
  }

 private:
  Bytes& out_;
  std::uint32_t buffer_ = 0;
  int used_ = 0;
};

// Deflate's fixed Huffman code of a literal byte or length symbol (0..287).
void PutSymbol(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.PutCode(static_cast<std::uint32_t>(0x30 + symbol), 8);
  } else if (symbol < 256) {
    bits.PutCode(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
  } else if (symbol < 280) {
    bits.PutCode(static_cast<std::uint32_t>(symbol - 256), 7);
  } else {
    bits.PutCode(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
  }
}

// A copy of the byte before, length 3..258 times: a length symbol, its extra bits, and
// distance 1.
void PutRepeat(BitWriter& bits, int length) {
  constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int code = 28;
  while (kBase[code] > length) --code;
  PutSymbol(bits, 257 + code);
  bits.Put(static_cast<std::uint32_t>(length - kBase[code]), kExtra[code]);
  bits.PutCode(0, 5);  // distance code 0: distance 1
}

// A zlib stream of the data in one block of deflate's fixed code, every run of a byte
// written as the byte and copies of it.
Bytes Compressed(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  BitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // fixed Huffman codes
  for (std::size_t i = 0; i < data.size();) {
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i]) ++run;
    PutSymbol(bits, data[i]);
    std::size_t left = run - 1;
    while (left >= 3) {
      const int length = static_cast<int>(std::min<std::size_t>(left, 258));
      PutRepeat(bits, length);
      left -= static_cast<std::size_t>(length);
    }
    for (; left > 0; --left) PutSymbol(bits, data[i]);
    i += run;
  }
  PutSymbol(bits, 256);  // the end of the block
  bits.Flush();
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, b << 16 | a);
  return out;
}

}  // namespace

std::vector<std::uint8_t> PngFile(const ScreenImage& image) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits of colour index, no interlace
  PutChunk(png, "IHDR", header);
  Bytes palette;
  for (const Rgb& colour : image.palette)
    palette.insert(palette.end(), {colour.r, colour.g, colour.b});
  PutChunk(png, "PLTE", palette);
  // Each row: filter 0 (none), then its indices.
  Bytes rows;
  rows.reserve(image.indices.size() + static_cast<std::size_t>(image.height));
  const auto width = static_cast<std::size_t>(image.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), image.indices.begin() + static_cast<std::ptrdiff_t>(y * width),
                image.indices.begin() + static_cast<std::ptrdiff_t>((y + 1) * width));
  }
  PutChunk(png, "IDAT", Compressed(rows));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace moonbarr
