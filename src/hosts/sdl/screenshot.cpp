#include "screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "pictures/png.h"

namespace moonbarr {

namespace {

std::string Stem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[64];
  std::strftime(stem, sizeof stem, "moonbarr-%Y%m%d-%H%M%S", &local);
  return stem;
}

}  // namespace

std::string SaveScreenshot(const ScreenImage& image, const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string stem = folder + "/" + Stem();
  std::string name;
  // Creating the file claims the name: a name already taken is never written over.
  for (int number = 1;; ++number) {
    name = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".png";
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
      close(file);
      break;
    }
    if (errno != EEXIST)
      return "moonbarr: cannot save the screen in " + name + ": " + std::strerror(errno);
  }
  const std::string path = std::filesystem::absolute(name, ignored).lexically_normal().string();
  if (const std::string error = WritePng(image, path); !error.empty()) {
    std::filesystem::remove(path, ignored);
    return "moonbarr: " + error;
  }
  return "moonbarr: saved the screen in " + path;
}

}  // namespace moonbarr
