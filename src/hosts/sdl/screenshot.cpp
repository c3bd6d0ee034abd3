/*
 * Claims an unused file name built from the local time by creating the file, then writes the
 * picture there as PNG and returns a line telling the outcome.
 */
#include "screenshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "pictures/png.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

std::string Stem() {
  const std::tm local = LocalTime(std::time(nullptr));
  char stem[64];
  // Whole seconds only, so two pictures within one second share a stem and differ by their number.
  std::strftime(stem, sizeof stem, "moonbarr-%Y%m%d-%H%M%S", &local);
  return stem;
}

}  // namespace

std::string SaveScreenshot(const ScreenImage& image, const std::string& folder) {
  std::error_code ignored;
  // A failure here goes unreported, since creating the file below then fails with the reason.
  std::filesystem::create_directories(PathOf(folder), ignored);
  const std::string stem = folder + "/" + Stem();
  std::string name;
  // Creating the file claims the name: a name already taken is never written over.
  for (int number = 1;; ++number) {
    name = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".png";
    const int failed = CreateNewFile(name);
    if (failed == 0) break;
    // Only a taken name is worth another number; other errors would repeat endlessly.
    if (failed != EEXIST)
      return "moonbarr: cannot save the screen in " + name + ": " + std::strerror(failed);
  }
  const std::string path =
      std::filesystem::absolute(PathOf(name), ignored).lexically_normal().string();
  if (const std::string error = WritePng(image, path); !error.empty()) {
    // The claimed file already exists, so a failed write must not leave it behind.
    std::filesystem::remove(PathOf(path), ignored);
    return "moonbarr: " + error;
  }
  return "moonbarr: saved the screen in " + path;
}

}  // namespace moonbarr
