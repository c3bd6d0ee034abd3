// The settings file on disk and the folders the settings name.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "hosting/settings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

namespace fs = std::filesystem;

// The file on disk. These few functions are all that touch it.

// The file a path leads to, its links followed (as many as the system follows), so that a
// link's target is read and replaced and the link stays.
fs::path FinalTarget(const std::string& path) {
  constexpr int kMostLinks = 40;
  fs::path target = PathOf(path);
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) break;
    const fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

// Reads a settings file whole, when it is no larger than a settings file can be. Returns an
// empty string (text empty and missing set when there is no file), or why it cannot be read.
std::string ReadSmallFile(const fs::path& path, std::string& text, bool& missing) {
  text.clear();
  missing = false;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    missing = true;
    return "";
  }
  if (error) return error.message();
  if (status.type() == fs::file_type::directory) return std::strerror(EISDIR);
  if (status.type() != fs::file_type::regular) return "it is not a regular file";
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, Closer> file(OpenFile(path.string(), "rb"));
  if (!file) return std::strerror(errno);
  char buffer[4096];
  std::size_t read = 0;
  while (text.size() <= kSettingsFileCap &&
         (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    text.append(buffer, read);
  }
  if (std::ferror(file.get())) return std::strerror(errno);
  if (text.size() > kSettingsFileCap) {
    return "it is larger than " + std::to_string(kSettingsFileCap / 1024) +
           " kB, where a settings file is a few hundred bytes";
  }
  return "";
}

// Changes the file at path as it is on disk at this moment, under its folder's lock: the
// change is given what the file holds (nothing, when there is none) and returns what it is
// to hold. Returns an empty string, or why the file could not be read or written.
std::string Rewrite(const std::string& path,
                    const std::function<std::string(std::string_view)>& change) {
  const fs::path target = FinalTarget(path);
  if (std::error_code error; !target.parent_path().empty() &&
                             !fs::create_directories(target.parent_path(), error) && error) {
    return error.message();
  }
  const FolderLock lock(target.parent_path().string());
  std::string text;
  bool missing = false;
  if (std::string why = ReadSmallFile(target, text, missing); !why.empty()) return why;
  const std::string changed = change(text);
  if (changed == text) return "";
  const int why = WriteWholeFile(target.string(), changed);
  return why == 0 ? "" : std::strerror(why);
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::vector<std::string>& warnings)
    : path_(std::move(path)) {
  std::string text;
  bool missing = false;
  if (const std::string why = ReadSmallFile(FinalTarget(path_), text, missing); !why.empty()) {
    warnings.push_back("cannot read the settings in " + path_ + ": " + why +
                       "; using the defaults");
    return;
  }
  writable_ = true;
  const std::size_t said = warnings.size();
  settings_ = ReadSettings(text, path_, warnings);
  if (warnings.size() == said) return;
  // Their warnings come once: the lines are commented out with the reason. A file that
  // cannot take the comments says them again at the next start; a failure to write is said
  // when the player changes a setting.
  Rewrite(path_, [](std::string_view now) {
    std::string commented = CommentBadLines(now);
    return commented.size() <= kSettingsFileCap ? commented : std::string(now);
  });
}

std::string SettingsFile::DefaultPath() {
  const std::string folder = SettingsFolder();
  return folder.empty() ? "" : (PathOf(folder) / "settings.conf").string();
}

std::string SettingsFile::Remember(Setting which, const Settings& now) {
  if (!writable_) return "";
  const std::string why =
      Rewrite(path_, [&](std::string_view text) { return WithSetting(text, which, now); });
  if (why.empty()) return "";
  // One line says so; the settings of this run stay as the player chose them.
  writable_ = false;
  return "cannot save the settings in " + path_ + ": " + why;
}

std::string ScreenshotFolder(const std::string& setting) {
  if (setting == "~" || setting.starts_with("~/")) {
    const std::string home = HomeFolder();
    return (home.empty() ? "." : home) + setting.substr(1);
  }
  if (!setting.empty()) return setting;
  std::string pictures = PicturesFolder();
  if (pictures.empty()) pictures = HomeFolder();
  if (pictures.empty()) pictures = ".";
  return (PathOf(pictures) / "Moonbarr").string();
}

}  // namespace moonbarr
