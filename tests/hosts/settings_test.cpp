#include "hosting/settings.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = test::FolderTest;

TEST(Settings, EachLineGivesItsSettingOrOneWarningAndTheDefault) {
  struct Case {
    std::string line;
    std::function<void(Settings&)> gives;  // what the line changes from the defaults
    std::string warning;                   // after "f.conf:1: "; empty: none
  };
  const auto same = [](Settings&) {};
  const Case cases[] = {
      {"window-size = 1280x960",
       [](Settings& s) {
         s.windowSize = WindowSize{1280, 960};
       },
       ""},
      {"window-size=auto", same, ""},
      {"fullscreen = on", [](Settings& s) { s.fullscreen = true; }, ""},
      {"  integer-scale\t=\ton  ", [](Settings& s) { s.integerScale = true; }, ""},
      {"sound = off", [](Settings& s) { s.sound = false; }, ""},
      {"volume = 0", [](Settings& s) { s.volume = 0; }, ""},
      {"computer = right", [](Settings& s) { s.computer = "right"; }, ""},
      {"level = 3", [](Settings& s) { s.level = 3; }, ""},
      {"screenshots = /home/me/shots", [](Settings& s) { s.screenshots = "/home/me/shots"; }, ""},
      {"screenshots = ~/Bilder", [](Settings& s) { s.screenshots = "~/Bilder"; }, ""},
      {"screenshots =", same, ""},
      {"rumble = off", [](Settings& s) { s.rumble = false; }, ""},
      {"speed = 9", [](Settings& s) { s.speed = 9; }, ""},
      {"# volume = 3", same, ""},
      {"   ", same, ""},
      {"volume = 101", same, "volume '101': give a whole number from 0 to 100; using 100"},
      {"volume = loud", same, "volume 'loud': give a whole number from 0 to 100; using 100"},
      {"level = 0", same, "level '0': give a whole number from 1 to 3; using 2"},
      {"speed = 5.0", same, "speed '5.0': give a whole number from 1 to 9; using 5"},
      // A switch takes the words of other programs' files too, in any case.
      {"fullscreen = yes", [](Settings& s) { s.fullscreen = true; }, ""},
      {"integer-scale = TRUE", [](Settings& s) { s.integerScale = true; }, ""},
      {"fullscreen = 1", [](Settings& s) { s.fullscreen = true; }, ""},
      {"sound = No", [](Settings& s) { s.sound = false; }, ""},
      {"sound = false", [](Settings& s) { s.sound = false; }, ""},
      {"rumble = 0", [](Settings& s) { s.rumble = false; }, ""},
      {"rumble = Off", [](Settings& s) { s.rumble = false; }, ""},
      {"fullscreen = maybe", same, "fullscreen 'maybe': give on or off; using off"},
      {"sound = 2", same, "sound '2': give on or off; using on"},
      {"rumble =", same, "rumble '': give on or off; using on"},
      {"computer = middle", same, "computer 'middle': give none, left, right or both; using none"},
      {"window-size = 100x100", same,
       "window-size '100x100': give WIDTHxHEIGHT, from 320x240 to 10240x7680, or auto; using "
       "auto"},
      {"window-size = 1280", same,
       "window-size '1280': give WIDTHxHEIGHT, from 320x240 to 10240x7680, or auto; using auto"},
      {"screenshots = shots", same,
       "screenshots 'shots': give a folder's full path, as /home/me/Pictures or ~/Pictures, or "
       "nothing; using Moonbarr in the pictures folder"},
      {"colour = blue", same, "unknown setting 'colour'; ignored"},
      {"Volume = 50", same, "unknown setting 'Volume'; ignored"},
      {"volume 50", same, "'volume 50' is not KEY = VALUE; ignored"},
      {"= 50", same, "'= 50' is not KEY = VALUE; ignored"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    Settings expected;
    c.gives(expected);
    EXPECT_EQ(ReadSettings(c.line, "f.conf", warnings), expected) << c.line;
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << c.line << ": " << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1U) << c.line;
      EXPECT_EQ(warnings[0], "f.conf:1: " + c.warning);
    }
  }
}

TEST(Settings, ABadValueGivesTheDefaultEvenAfterAGoodOneAndNamesItsLine) {
  std::vector<std::string> warnings;
  const Settings settings =
      ReadSettings("volume = 40\r\n\r\nlevel = 1\nvolume = -5\nlevel = 3\n", "f", warnings);
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(settings.level, 3);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0].rfind("f:4: volume '-5'", 0), 0U) << warnings[0];
}

TEST(Settings, ASettingIsWrittenInItsOwnLineAndEveryOtherLineStays) {
  Settings settings;
  settings.volume = 30;
  settings.windowSize = WindowSize{800, 600};
  struct Case {
    std::string text;
    Setting setting;
    std::string written;
  };
  const Case cases[] = {
      // The last line that sets it.
      {"# mine\nvolume = 10\nsound = off\nvolume=20\n", Setting::kVolume,
       "# mine\nvolume = 10\nsound = off\nvolume = 30\n"},
      // Its commented-out line, when no line sets it.
      {"# volume = 100\ncolour = blue\n", Setting::kVolume, "volume = 30\ncolour = blue\n"},
      // A line at the end, for a file without an end of line too.
      {"sound = off", Setting::kWindowSize, "sound = off\nwindow-size = 800x600\n"},
      {"sound = off\r\n", Setting::kVolume, "sound = off\nvolume = 30\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithSetting(c.text, c.setting, settings), c.written);

  // A new file explains every key, and reads back as the one setting written.
  const std::string created = WithSetting("", Setting::kVolume, settings);
  std::vector<std::string> warnings;
  Settings expected;
  expected.volume = 30;
  EXPECT_EQ(ReadSettings(created, "new", warnings), expected) << created;
  EXPECT_TRUE(warnings.empty());
  for (const char* key : {"# window-size = auto", "# fullscreen = off", "# integer-scale = off",
                          "# sound = on", "\nvolume = 30\n", "# computer = none", "# level = 2",
                          "# screenshots = \n", "# rumble = on", "# speed = 5"}) {
    EXPECT_NE(created.find(key), std::string::npos) << key;
  }
}

TEST_F(SettingsFileTest, KeepsWhatThePlayerChangesAndNeverRewritesAFileItCouldNotRead) {
  const fs::path folder = dir_;
  const fs::path path = folder / "moonbarr" / "settings.conf";
  std::vector<std::string> warnings;
  {
    // No file yet: the defaults, and the folder and the file are made at the first change.
    SettingsFile file(path.string(), warnings);
    EXPECT_EQ(file.settings(), Settings{});
    Settings now;
    now.fullscreen = true;
    now.volume = 10;  // given on the command line, say: not written
    EXPECT_EQ(file.Remember(Setting::kFullscreen, now), "");
  }
  EXPECT_TRUE(warnings.empty());
  {
    std::ofstream(path, std::ios::app) << "colour = blue\n";
    SettingsFile file(path.string(), warnings);
    EXPECT_TRUE(file.settings().fullscreen);
    EXPECT_EQ(file.settings().volume, 100);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find(path.string() + ":"), std::string::npos) << warnings[0];
    Settings now = file.settings();
    now.rumble = false;
    EXPECT_EQ(file.Remember(Setting::kRumble, now), "");
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("\nrumble = off\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# colour = blue  (not used: an unknown setting)\n"), std::string::npos)
        << text;
  }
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
    EXPECT_EQ(test::ReadFile(path).find("\nvolume = 100"), std::string::npos);
  }
  {
    // A folder in the file's place cannot be read either.
    warnings.clear();
    SettingsFile file(folder.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Is a directory"), std::string::npos) << warnings[0];
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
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

TEST(Settings, ALineThatCannotBeUsedIsCommentedOutWithItsReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"volume = loud\nsound = off\r\n",
       "# volume = loud  (not used: give a whole number from 0 to 100)\nsound = off\n"},
      {"  colour = blue\n# mine\n", "# colour = blue  (not used: an unknown setting)\n# mine\n"},
      {"volume 50", "# volume 50  (not used: not KEY = VALUE)\n"},
      // Every line usable: the text as it was, to the byte.
      {"# mine\r\nvolume = 40", "# mine\r\nvolume = 40"},
  };
  for (const auto& [text, commented] : cases) {
    EXPECT_EQ(CommentBadLines(text), commented) << text;
    std::vector<std::string> warnings;
    ReadSettings(commented, "f", warnings);
    EXPECT_TRUE(warnings.empty()) << commented;
  }
  // The setting written later takes the place of its bad line.
  Settings settings;
  settings.volume = 30;
  EXPECT_EQ(
      WithSetting(CommentBadLines("volume = loud\nsound = off\n"), Setting::kVolume, settings),
      "volume = 30\nsound = off\n");
}

TEST(Settings, TheWarningsOfAFileAreOneLineNamingTheFirst) {
  EXPECT_EQ(SettingsMessage({}), "");
  EXPECT_EQ(SettingsMessage({"f:2: unknown setting 'a'; ignored"}),
            "f:2: unknown setting 'a'; ignored");
  EXPECT_EQ(SettingsMessage({"f:2: unknown setting 'a'; ignored", "f:3: x", "f:9: y"}),
            "f:2: unknown setting 'a'; ignored ... and 2 more");
}

TEST_F(SettingsFileTest, ALineThatCannotBeUsedIsSaidOnce) {
  const std::string path = In("settings.conf");
  std::ofstream(path) << "volume = loud\nlevel = 3\ncolour = green\n";
  std::vector<std::string> warnings;
  EXPECT_EQ(SettingsFile(path, warnings).settings().level, 3);
  EXPECT_EQ(warnings.size(), 2U);
  EXPECT_EQ(test::ReadFile(path),
            "# volume = loud  (not used: give a whole number from 0 to 100)\nlevel = 3\n"
            "# colour = green  (not used: an unknown setting)\n");
  warnings.clear();
  EXPECT_EQ(SettingsFile(path, warnings).settings().level, 3);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The names in a folder that are not those given.
std::vector<std::string> OthersIn(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
  }
  return others;
}

TEST_F(SettingsFileTest, ALinkIsReadAndWrittenThroughToItsTarget) {
  // People keep such files as links into a folder of their dotfiles.
  const fs::path config = dir_ / "config";
  const fs::path dotfiles = dir_ / "dotfiles";
  struct Case {
    const char* what;
    fs::path link;    // from config/settings.conf
    fs::path target;  // where the settings are
    bool exists;      // whether the target holds settings already
  };
  const Case cases[] = {
      {"a relative link", "../dotfiles/moonbarr.conf", dotfiles / "moonbarr.conf", true},
      {"an absolute link", dotfiles / "moonbarr.conf", dotfiles / "moonbarr.conf", true},
      {"a link to a link", "../dotfiles/link.conf", dotfiles / "moonbarr.conf", true},
      {"a link to no file yet", "../dotfiles/new.conf", dotfiles / "new.conf", false},
  };
  for (const Case& c : cases) {
    fs::remove_all(config);
    fs::remove_all(dotfiles);
    fs::create_directories(config);
    fs::create_directories(dotfiles);
    if (c.exists) std::ofstream(c.target) << "# mine\nvolume = 40\n";
    fs::create_symlink("moonbarr.conf", dotfiles / "link.conf");
    const fs::path path = config / "settings.conf";
    fs::create_symlink(c.link, path);

    std::vector<std::string> warnings;
    SettingsFile file(path.string(), warnings);
    EXPECT_TRUE(warnings.empty()) << c.what << ": " << warnings.front();
    EXPECT_EQ(file.settings().volume, c.exists ? 40 : 100) << c.what;
    Settings now = file.settings();
    now.fullscreen = true;
    EXPECT_EQ(file.Remember(Setting::kFullscreen, now), "") << c.what;

    EXPECT_TRUE(fs::is_symlink(path)) << c.what;
    EXPECT_EQ(fs::read_symlink(path), c.link) << c.what;
    const std::string text = test::ReadFile(c.target);
    EXPECT_NE(text.find("\nfullscreen = on\n"), std::string::npos) << c.what << "\n" << text;
    if (c.exists) {
      EXPECT_TRUE(text.starts_with("# mine\nvolume = 40\n")) << c.what << text;
    }
    EXPECT_TRUE(OthersIn(config, {"settings.conf"}).empty()) << c.what;
    EXPECT_TRUE(OthersIn(dotfiles, {"moonbarr.conf", "link.conf", "new.conf"}).empty()) << c.what;
  }
}

TEST_F(SettingsFileTest, WhatIsNoSettingsFileIsNeitherReadWholeNorEverWritten) {
  const fs::path path = dir_ / "settings.conf";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;  // after "cannot read the settings in PATH: "
  };
  const Case cases[] = {
      {"a megabyte of bad lines",
       [&] {
         std::ofstream file(path);
         for (int line = 0; line < 100'000; ++line) file << "bad line\n";
       },
       "it is larger than 64 kB, where a settings file is a few hundred bytes"},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", path); },
       "it is not a regular file"},
      {"a named pipe", [&] { mkfifo(path.c_str(), 0600); }, "it is not a regular file"},
      {"a link to itself", [&] { fs::create_symlink("settings.conf", path); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    fs::remove(path);
    c.make();
    const auto type = fs::symlink_status(path).type();
    const std::string before = type == fs::file_type::regular ? test::ReadFile(path) : "";
    std::vector<std::string> warnings;
    SettingsFile file(path.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U) << c.what;
    EXPECT_EQ(warnings[0], "cannot read the settings in " + path.string() + ": " + c.says +
                               "; using the defaults")
        << c.what;
    EXPECT_EQ(file.settings(), Settings{}) << c.what;
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "") << c.what;
    EXPECT_EQ(fs::symlink_status(path).type(), type) << c.what;
    if (type == fs::file_type::regular) {
      EXPECT_TRUE(test::ReadFile(path) == before) << c.what;
    }
    EXPECT_TRUE(OthersIn(dir_, {"settings.conf"}).empty()) << c.what;
  }
  // A file of the largest size is read.
  fs::remove(path);
  std::ofstream(path) << std::string(kSettingsFileCap - 11, '#') << "\nlevel = 3\n";
  std::vector<std::string> warnings;
  EXPECT_EQ(SettingsFile(path.string(), warnings).settings().level, 3);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Runs f in a child process and returns its exit status.
int InChild(const std::function<int()>& f) {
  const pid_t child = fork();
  if (child == 0) _exit(f());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsFileTest, TwoWindowsKeepEachOthersChanges) {
  const std::string path = In("settings.conf");
  std::vector<std::string> warnings;
  {
    // Each writes into what the other wrote.
    SettingsFile first(path, warnings);
    SettingsFile second(path, warnings);
    Settings now;
    now.volume = 30;
    EXPECT_EQ(first.Remember(Setting::kVolume, now), "");
    now = second.settings();
    now.fullscreen = true;
    EXPECT_EQ(second.Remember(Setting::kFullscreen, now), "");
    EXPECT_EQ(SettingsFile(path, warnings).settings().volume, 30);
  }
  // Windows changing their settings at the same moment, each many times.
  constexpr int kChanges = 100;
  const Setting settings[] = {Setting::kLevel, Setting::kSpeed, Setting::kVolume, Setting::kRumble};
  std::vector<pid_t> children;
  for (const Setting which : settings) {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<std::string> ignored;
      SettingsFile file(path, ignored);
      Settings now;
      for (int change = 1; change <= kChanges; ++change) {
        now.level = change % 3 + 1;
        now.speed = change % 9 + 1;
        now.volume = change;
        now.rumble = change % 2 == 0;
        if (!file.Remember(which, now).empty()) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Settings kept = SettingsFile(path, warnings).settings();
  EXPECT_EQ(kept.level, kChanges % 3 + 1);
  EXPECT_EQ(kept.speed, kChanges % 9 + 1);
  EXPECT_EQ(kept.volume, kChanges);
  EXPECT_TRUE(kept.rumble);
  EXPECT_TRUE(kept.fullscreen);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_TRUE(OthersIn(dir_, {"settings.conf"}).empty());
}

// A file system of its own in a new mount namespace (of a new user namespace where this user
// may not mount), of only a few pages. False where neither may be had.
bool MountSmallFileSystem(const fs::path& at) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (uid != 0 && unshare(CLONE_NEWUSER) != 0) return false;
  if (uid != 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0;
}

TEST_F(SettingsFileTest, AFullDiskSaysSoAndLeavesTheFileWhole) {
  constexpr int kCannotTry = 77;
  struct Case {
    const char* what;
    std::string says;
    // Makes the disk full once the settings file is there; false where it cannot.
    std::function<bool(const fs::path& folder)> fill;
  };
  const Case cases[] = {
      {"a limit on the size of files", "File too large",
       [](const fs::path&) {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{24, 24};  // the file holds 19 bytes, and is to hold 38
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       }},
      {"a full file system", "No space left on device",
       [](const fs::path& folder) {
         std::ofstream filler(folder / "filler");
         const std::string block(1024, 'x');
         while (filler << block && filler.flush()) {
         }
         return true;
       }},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir_ / "small";
    fs::create_directories(folder);
    const std::string path = (folder / "settings.conf").string();
    const int status = InChild([&] {
      if (c.says == "No space left on device" && !MountSmallFileSystem(folder)) return kCannotTry;
      const std::string text = "# mine\nsound = off\n";
      std::ofstream(path) << text;
      std::vector<std::string> warnings;
      SettingsFile file(path, warnings);
      if (!c.fill(folder)) return kCannotTry;
      Settings now = file.settings();
      now.volume = 30;
      const std::string said = file.Remember(Setting::kVolume, now);
      if (said != "cannot save the settings in " + path + ": " + c.says) {
        std::cerr << c.what << ": " << said << "\n";
        return 1;
      }
      if (test::ReadFile(path) != text) return 2;
      if (!OthersIn(folder, {"settings.conf", "filler"}).empty()) return 3;
      return 0;
    });
    if (status == kCannotTry) {
      std::cout << "not tried here: " << c.what << "\n";
      continue;
    }
    EXPECT_EQ(status, 0) << c.what << ": 1 the wrong reason, 2 the file changed, 3 a file left";
    fs::remove_all(folder);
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

TEST_F(SettingsFileTest, LivesInTheConfigFolderAndScreenshotsInThePicturesFolder) {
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
