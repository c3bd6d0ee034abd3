#include "pictures/png.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/utf8.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

// Where libpng's output goes, and why it stopped if it did.
struct PngOutput {
  std::FILE* file = nullptr;
  int writeError = 0;  // errno of a failed write
  const char* pngError = nullptr;
};

PngOutput& OutputOf(png_structp png) {
  return *static_cast<PngOutput*>(png_get_io_ptr(png));
}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  PngOutput& output = OutputOf(png);
  if (std::fwrite(data, 1, length, output.file) != length) {
    output.writeError = errno;
    png_error(png, "write failed");
  }
}

void FlushData(png_structp png) {
  PngOutput& output = OutputOf(png);
  if (std::fflush(output.file) != 0) {
    output.writeError = errno;
    png_error(png, "write failed");
  }
}

// libpng says nothing on standard error: an error is kept for the caller's one line.
void OnError(png_structp png, png_const_charp message) {
  static_cast<PngOutput*>(png_get_error_ptr(png))->pngError = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Encodes the image into the output; false if libpng stopped.
bool Encode(const ScreenImage& image, std::optional<std::uint8_t> transparent, PngOutput& output) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    output.pngError = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, WriteData, FlushData);
  // A run writes a snapshot at every key wait: quick compression beats the last kilobytes.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  png_set_PLTE(png, info, palette.data(), 16);
  std::array<png_byte, 16> alpha{};
  if (transparent) {
    alpha.fill(255);
    alpha[*transparent & 15U] = 0;
    png_set_tRNS(png, info, alpha.data(), 16, nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, &image.indices[static_cast<std::size_t>(y) * image.width]);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace fs = std::filesystem;

// Only a regular file is replaced by renaming; a device or a pipe is written into.
bool WrittenInPlace(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace

std::string WhyPngNotWritable(const std::string& path) {
  const fs::path target = PathOf(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) return std::strerror(EISDIR);
  const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const int denied =
      WrittenInPlace(status) ? WriteAccess(path, false) : WriteAccess(folder.string(), true);
  return denied == 0 ? "" : std::strerror(denied);
}

std::string WritePng(const ScreenImage& image, const std::string& path,
                     std::optional<std::uint8_t> transparent) {
  // A link keeps pointing at its file, which is replaced.
  std::error_code error;
  const fs::file_status status = fs::status(PathOf(path), error);
  const bool inPlace = WrittenInPlace(status);
  fs::path target = fs::exists(status) ? fs::canonical(PathOf(path), error) : PathOf(path);
  if (target.empty()) target = PathOf(path);
  const std::string written =
      inPlace ? path
              : (target.parent_path() / PathOf("." + target.filename().string() + "." +
                                               std::to_string(ProcessId()) + ".part"))
                    .string();
  const auto failed = [&](const std::string& why) {
    if (!inPlace) std::remove(written.c_str());
    return "cannot write " + Quoted(path) + ": " + why;
  };
  PngOutput output;
  output.file = OpenFile(written, "wb");
  if (!output.file) return "cannot write " + Quoted(path) + ": " + std::strerror(errno);
  const bool encoded = Encode(image, transparent, output);
  const bool closed = std::fclose(output.file) == 0;
  if (!closed && encoded) output.writeError = errno;
  if (output.writeError != 0) return failed(std::strerror(output.writeError));
  if (!encoded) return failed(output.pngError);
  if (!inPlace) {
    if (const int why = MoveIntoPlace(written, target.string()); why != 0) {
      return failed(std::strerror(why));
    }
  }
  return "";
}

}  // namespace moonbarr
