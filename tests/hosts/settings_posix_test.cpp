// What the settings file meets only on a POSIX system: file modes, and the folders that
// $XDG_CONFIG_HOME, $HOME and xdg-user-dir name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "hosting/settings.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using SettingsOnPosix = test::FolderTest;

// As root, every file can be read and written: there is nothing to try.
TEST_F(SettingsOnPosix, AFileThatCannotBeReadOrWrittenSaysSoOnce) {
  const fs::path folder = dir_;
  const fs::path path = folder / "moonbarr" / "settings.conf";
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "fullscreen = on\n";
  std::vector<std::string> warnings;
  if (getuid() != 0) {
    // A file that cannot be read says so once and is left alone.
    chmod(path.c_str(), 0);
    warnings.clear();
    SettingsFile file(path.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "cannot read the settings in " + path.string() +
                               ": Permission denied; using the defaults");
    EXPECT_EQ(file.settings(), Settings{});
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(test::ReadFile(path).find("volume = 100"), std::string::npos);
  }
  if (getuid() != 0) {
    // A file that cannot be written says so once.
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    chmod(locked.c_str(), 0500);
    const std::string inside = (locked / "moonbarr" / "settings.conf").string();
    SettingsFile file(inside, warnings);
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}),
              "cannot save the settings in " + inside + ": Permission denied");
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
    chmod(locked.c_str(), 0700);
  }
}

// Runs f with the environment variable set to value (unset for nullptr), then restores it.
void With(const char* name, const char* value, const std::function<void()>& f) {
  const char* old = std::getenv(name);
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  value ? setenv(name, value, 1) : unsetenv(name);
  f();
  saved ? setenv(name, saved->c_str(), 1) : unsetenv(name);
}

TEST_F(SettingsOnPosix, LivesInTheConfigFolderAndScreenshotsInThePicturesFolder) {
  With("HOME", "/home/me", [] {
    With("XDG_CONFIG_HOME", "/cfg",
         [] { EXPECT_EQ(SettingsFile::DefaultPath(), "/cfg/moonbarr/settings.conf"); });
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative"}) {
      With("XDG_CONFIG_HOME", unusable, [] {
        EXPECT_EQ(SettingsFile::DefaultPath(), "/home/me/.config/moonbarr/settings.conf");
      });
    }
    EXPECT_EQ(ScreenshotFolder("/shots"), "/shots");
    EXPECT_EQ(ScreenshotFolder("~/shots"), "/home/me/shots");
  });
  With("HOME", nullptr, [] {
    With("XDG_CONFIG_HOME", nullptr, [] { EXPECT_EQ(SettingsFile::DefaultPath(), ""); });
  });

  // The pictures folder as xdg-user-dir says, else the home folder.
  const fs::path bin = dir_;
  With("PATH", bin.c_str(), [&] {
    With("HOME", "/home/me", [] { EXPECT_EQ(ScreenshotFolder(""), "/home/me/Moonbarr"); });
    std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\necho /home/me/Bilder\n";
    fs::permissions(bin / "xdg-user-dir", fs::perms::owner_all);
    EXPECT_EQ(ScreenshotFolder(""), "/home/me/Bilder/Moonbarr");
  });
}

}  // namespace
}  // namespace moonbarr
