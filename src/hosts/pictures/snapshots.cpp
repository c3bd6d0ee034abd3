#include "pictures/snapshots.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "machine/program_exit.h"
#include "pictures/png.h"

namespace moonbarr {

namespace {

// Whether files can be made in the folder; an empty string, or the system's reason.
std::string WhyNotWritable(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? "." : folder.string();
  if (access(name.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

Snapshots::Snapshots(std::string folder, std::string screenshotPath)
    : folder_(std::move(folder)), screenshotPath_(std::move(screenshotPath)) {}

std::string Snapshots::Prepare() {
  // Nothing is written to try: the pictures themselves are renamed into place when whole.
  if (!folder_.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return "cannot create the snapshot folder " + folder_ + ": " + error.message();
    if (const std::string why = WhyNotWritable(folder_); !why.empty()) {
      return "cannot write into the snapshot folder " + folder_ + ": " + why;
    }
  }
  if (!screenshotPath_.empty()) {
    std::error_code error;
    const std::string why =
        std::filesystem::is_directory(screenshotPath_, error)
            ? std::strerror(EISDIR)
            : WhyNotWritable(std::filesystem::path(screenshotPath_).parent_path());
    if (!why.empty()) return "cannot write the screenshot " + screenshotPath_ + ": " + why;
  }
  return "";
}

void Snapshots::KeyWait() {
  ++keyWaits_;
  if (folder_.empty() && screenshotPath_.empty()) return;
  last_ = CaptureScreen();
  if (folder_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.png", keyWaits_);
  const std::string error = WritePng(last_, folder_ + name);
  if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
}

std::string Snapshots::SaveScreenshot() {
  if (screenshotPath_.empty()) return "";
  if (last_.indices.empty()) last_ = CaptureScreen();
  return WritePng(last_, screenshotPath_);
}

}  // namespace moonbarr
