// What the settings file meets on Windows: a file that another program holds open, and the
// folders that %APPDATA% and the known folders name.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hosting/settings.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/program.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using SettingsOnWindows = test::FolderTest;

// Another program that holds the file open without sharing it.
class HeldOpen {
 public:
  explicit HeldOpen(const fs::path& path)
      : handle_(CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { CloseHandle(handle_); }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(SettingsOnWindows, AFileHeldOpenByAnotherProgramSaysSoOnce) {
  const fs::path path = dir_ / "Moonbarr" / "settings.conf";
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "fullscreen = on\n";
  std::vector<std::string> warnings;
  {
    const HeldOpen other(path);
    ASSERT_TRUE(other.held());
    SettingsFile file(path.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "cannot read the settings in " + path.string() +
                               ": Permission denied; using the defaults");
    EXPECT_EQ(file.settings(), Settings{});
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
  }
  warnings.clear();
  SettingsFile file(path.string(), warnings);
  EXPECT_TRUE(file.settings().fullscreen);
  {
    // The file is replaced whole or not at all: held open, it stays as it was.
    const HeldOpen other(path);
    Settings now = file.settings();
    now.volume = 30;
    EXPECT_EQ(file.Remember(Setting::kVolume, now),
              "cannot save the settings in " + path.string() + ": Permission denied");
    EXPECT_EQ(file.Remember(Setting::kVolume, now), "");
  }
  EXPECT_EQ(test::ReadFile(path), "fullscreen = on\n");
  EXPECT_EQ(test::FilesIn(path.parent_path()).size(), 1U);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsOnWindows, LivesInTheRoamingAppDataAndScreenshotsInThePicturesFolder) {
  const char* saved = std::getenv("APPDATA");
  const std::string roaming = saved ? saved : "";
  // A user name with accents.
  const std::string accented = In("Jos\xC3\xA9");
  test::SetEnvironment("APPDATA", accented);
  EXPECT_EQ(SettingsFile::DefaultPath(), accented + "\\Moonbarr\\settings.conf");
  std::vector<std::string> warnings;
  SettingsFile file(SettingsFile::DefaultPath(), warnings);
  Settings now;
  now.fullscreen = true;
  EXPECT_EQ(file.Remember(Setting::kFullscreen, now), "");
  EXPECT_NE(test::ReadFile(PathOf(accented) / "Moonbarr" / "settings.conf").find("fullscreen = on"),
            std::string::npos);
  test::SetEnvironment("APPDATA", roaming);

  EXPECT_EQ(ScreenshotFolder("C:\\shots"), "C:\\shots");
  EXPECT_EQ(ScreenshotFolder("~/shots"), HomeFolder() + "/shots");
  EXPECT_EQ(ScreenshotFolder(""), PicturesFolder() + "\\Moonbarr");
  EXPECT_FALSE(PicturesFolder().empty());
}

}  // namespace
}  // namespace moonbarr
