/*
 * Saves a picture as a PNG file and tells beforehand whether a path could take one. Both functions
 * look at the path's status first: a device or pipe is opened directly, while any other target
 * gets a temporary file in its own folder that is then moved over it. Errno values are turned into
 * text on the way out.
 */
#include "pictures/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/utf8.h"
#include "pictures/png_file.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

namespace fs = std::filesystem;

// Only a regular file is replaced by renaming; a device or a pipe is written into.
bool WrittenInPlace(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status);
}

}  // namespace

std::string WhyPngNotWritable(const std::string& path) {
  const fs::path target = PathOf(path);
  std::error_code error;
  // A missing file is no obstacle: its status is neither a folder nor written in place, so the
  // folder is checked.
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
  // If the link cannot be resolved, canonical gives an empty path and the path as given is used.
  fs::path target = fs::exists(status) ? fs::canonical(PathOf(path), error) : PathOf(path);
  if (target.empty()) target = PathOf(path);
  // For shots/a.png in process 42 this is shots/.a.png.42.part: the same folder, so that the move
  // is a plain rename.
  const std::string written =
      inPlace ? path
              : (target.parent_path() / PathOf("." + target.filename().string() + "." +
                                               std::to_string(ProcessId()) + ".part"))
                    .string();
  const auto failed = [&](const std::string& why) {
    // Written in place, there is no temporary, and this would remove the device's own name.
    if (!inPlace) std::remove(written.c_str());
    return "cannot write " + Quoted(path) + ": " + why;
  };
  const std::vector<std::uint8_t> png = PngFile(image, transparent);
  std::FILE* file = OpenFile(written, "wb");
  if (!file) return "cannot write " + Quoted(path) + ": " + std::strerror(errno);
  int writeError = 0;
  if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) writeError = errno;
  // Closing flushes what is still buffered, so a full disk may show only here; an earlier error is
  // kept.
  if (std::fclose(file) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0) return failed(std::strerror(writeError));
  if (!inPlace) {
    if (const int why = MoveIntoPlace(written, target.string()); why != 0) {
      return failed(std::strerror(why));
    }
  }
  return "";
}

}  // namespace moonbarr
