/*
 * Decodes a PNG held in memory with libpng into sizes, palette, opacities and raw row bytes. The
 * public functions funnel their input into one Reader, which serves libpng both as its data source
 * and as the place for its error text. A libpng error does not return: it jumps back into Decode,
 * which frees the libpng structures and hands the message to the caller.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstring>

#include "support/files.h"

namespace moonbarr::test {

namespace {

struct Reader {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  std::string error;
};

void ReadData(png_structp png, png_bytep out, std::size_t count) {
  auto& reader = *static_cast<Reader*>(png_get_io_ptr(png));
  // at does not pass size, so the subtraction cannot wrap. png_error does not return, so the copy
  // below stays within the bytes.
  if (count > reader.size - reader.at) png_error(png, "the file ends early");
  std::memcpy(out, reader.bytes + reader.at, count);
  reader.at += count;
}

// libpng requires an error handler not to return. The message is copied into the Reader before the
// jump, because Decode needs it afterwards.
void OnError(png_structp png, png_const_charp message) {
  static_cast<Reader*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

std::optional<DecodedPng> Decode(Reader& reader, std::string& why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
  png_infop info = png_create_info_struct(png);
  DecodedPng picture;
  // setjmp gives 0 on the first pass; after OnError it comes back here with 1.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "libpng: " + reader.error;
    return std::nullopt;
  }
  png_set_read_fn(png, &reader, ReadData);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.colourType = png_get_color_type(png, info);
  picture.bitDepth = png_get_bit_depth(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    for (int i = 0; i < count; ++i)
      picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  }
  png_bytep opacities = nullptr;
  if (png_get_tRNS(png, info, &opacities, &count, nullptr) != 0 && opacities) {
    // The opacities may be fewer than the palette's colours; PNG treats the rest as opaque.
    picture.alpha.assign(opacities, opacities + count);
  }
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Rows are stored without gaps: an 8-bit indexed picture 320 wide takes 320 bytes a row, so row
  // 2 starts at 640.
  picture.indices.resize(rowBytes * static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    png_read_row(png, &picture.indices[y * rowBytes], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

}  // namespace

std::optional<DecodedPng> DecodePng(const std::vector<std::uint8_t>& bytes, std::string& why) {
  Reader reader;
  reader.bytes = bytes.data();
  reader.size = bytes.size();
  return Decode(reader, why);
}

std::optional<DecodedPng> DecodePng(const std::string& bytes, std::string& why) {
  return DecodePng(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), why);
}

std::optional<DecodedPng> ReadPng(const std::filesystem::path& path, std::string& why) {
  if (!std::filesystem::is_regular_file(path)) {
    why = "there is no such file";
    return std::nullopt;
  }
  return DecodePng(ReadFile(path), why);
}

}  // namespace moonbarr::test
