#include "pictures/png.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/utf8.h"
#include "pictures/png_file.h"

namespace moonbarr {

namespace {

namespace fs = std::filesystem;

// Only a regular file is replaced by renaming; a device or a pipe is written into.
bool WrittenInPlace(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace

std::string WhyPngNotWritable(const std::string& path) {
  const fs::path target(path);
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) return std::strerror(EISDIR);
  const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const bool writable = WrittenInPlace(status) ? access(path.c_str(), W_OK) == 0
                                               : access(folder.c_str(), W_OK | X_OK) == 0;
  return writable ? "" : std::strerror(errno);
}

std::string WritePng(const ScreenImage& image, const std::string& path,
                     std::optional<std::uint8_t> transparent) {
  // A link keeps pointing at its file, which is replaced.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  const bool inPlace = WrittenInPlace(status);
  fs::path target = fs::exists(status) ? fs::canonical(path, error) : fs::path(path);
  if (target.empty()) target = path;
  const std::string written =
      inPlace ? path
              : (target.parent_path() /
                 ("." + target.filename().string() + "." + std::to_string(getpid()) + ".part"))
                    .string();
  const auto failed = [&](const std::string& why) {
    if (!inPlace) std::remove(written.c_str());
    return "cannot write " + Quoted(path) + ": " + why;
  };
  const std::vector<std::uint8_t> png = PngFile(image, transparent);
  std::FILE* file = std::fopen(written.c_str(), "wb");
  if (!file) return "cannot write " + Quoted(path) + ": " + std::strerror(errno);
  int writeError = 0;
  if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) writeError = errno;
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0) return failed(std::strerror(writeError));
  if (!inPlace && std::rename(written.c_str(), target.c_str()) != 0) {
    return failed(std::strerror(errno));
  }
  return "";
}

}  // namespace moonbarr
