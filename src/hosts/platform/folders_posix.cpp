/*
 * Finds the user's folders from environment variables, and the pictures folder from what the
 * xdg-user-dir command prints. An answer that does not start with a slash counts as none.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/folders.h"

namespace moonbarr {

namespace {

// The variable's value when it names a full path, else an empty string.
std::string FullPathIn(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value == '/' ? value : "";
}

}  // namespace

const std::string_view kFullPathExample = "/home/me/Pictures";

std::string HomeFolder() {
  return FullPathIn("HOME");
}

std::string SettingsFolder() {
  std::string folder = FullPathIn("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset too: with HOME at /home/me the result is
  // /home/me/.config/moonbarr.
  if (folder.empty()) {
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    folder = home + "/.config";
  }
  return folder + "/moonbarr";
}

std::string PicturesFolder() {
  struct Closer {
    // A stream from popen must be closed by pclose, which also waits for the command.
    void operator()(std::FILE* pipe) const { pclose(pipe); }
  };
  const std::unique_ptr<std::FILE, Closer> pipe(popen("xdg-user-dir PICTURES 2>/dev/null", "r"));
  if (!pipe) return "";
  std::string folder;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) folder += buffer;
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
  // If the command is missing, nothing was read and the result is empty.
  return folder.starts_with('/') ? folder : "";
}

}  // namespace moonbarr
