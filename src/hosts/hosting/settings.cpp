// The settings file on disk and the folders the settings name.
#include "hosting/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace moonbarr {

namespace {

// The home folder, or an empty string.
std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "";
}

// What xdg-user-dir says the pictures folder is, or an empty string.
std::string PicturesFolder() {
  struct Closer {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
  };
  const std::unique_ptr<std::FILE, Closer> pipe(popen("xdg-user-dir PICTURES 2>/dev/null", "r"));
  if (!pipe) return "";
  std::string folder;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) folder += buffer;
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  return folder.starts_with('/') ? folder : "";
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::vector<std::string>& warnings)
    : path_(std::move(path)) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path_.c_str(), "rb"));
  if (!file) {
    writable_ = errno == ENOENT;
    if (!writable_) {
      warnings.push_back("cannot read the settings in " + path_ + ": " + std::strerror(errno) +
                         "; using the defaults");
    }
    return;
  }
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text_.append(buffer, read);
  if (std::ferror(file.get())) {
    warnings.push_back("cannot read the settings in " + path_ + ": " + std::strerror(errno) +
                       "; using the defaults");
    text_.clear();
    return;
  }
  writable_ = true;
  settings_ = ReadSettings(text_, path_, warnings);
}

std::string SettingsFile::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder = config && *config == '/' ? config : "";
  if (folder.empty()) {
    const std::string home = Home();
    if (home.empty()) return "";
    folder = home + "/.config";
  }
  return folder + "/moonbarr/settings.conf";
}

std::string SettingsFile::Remember(Setting which, const Settings& now) {
  if (!writable_) return "";
  namespace fs = std::filesystem;
  const std::string text = WithSetting(text_, which, now);
  const std::string temporary = path_ + ".new";
  std::error_code error;
  fs::create_directories(fs::path(path_).parent_path(), error);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  if (file) written = std::fclose(file) == 0 && written;
  if (written && std::rename(temporary.c_str(), path_.c_str()) == 0) {
    text_ = text;
    return "";
  }
  const int why = written ? errno : writeError;
  fs::remove(temporary, error);
  // One line says so; the settings of this run stay as the player chose them.
  writable_ = false;
  return "cannot save the settings in " + path_ + ": " + std::strerror(why);
}

std::string ScreenshotFolder(const std::string& setting) {
  if (setting == "~" || setting.starts_with("~/")) {
    const std::string home = Home();
    return (home.empty() ? "." : home) + setting.substr(1);
  }
  if (!setting.empty()) return setting;
  std::string pictures = PicturesFolder();
  if (pictures.empty()) pictures = Home();
  if (pictures.empty()) pictures = ".";
  return pictures + "/Moonbarr";
}

}  // namespace moonbarr
