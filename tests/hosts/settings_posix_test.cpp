// What the settings file meets only on a POSIX system: file modes, links, devices, two
// processes at once, a full disk (a small file system of its own), and the folders that
// $XDG_CONFIG_HOME, $HOME and xdg-user-dir name.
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

#include "hosting/settings.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = test::FolderTest;

// As root, every file can be read and written: there is nothing to try.
TEST_F(SettingsFileTest, AFileThatCannotBeReadOrWrittenSaysSoOnce) {
  const fs::path folder = dir_;
  const fs::path path = folder / "moonbarr" / "settings.conf";
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "fullscreen = on\n";
  std::vector<std::string> warnings;
  if (getuid() != 0) {
    // A file that cannot be read says so once and is left alone.
    chmod(path.c_str(), 0);
    warnings.clear();
    // The constructor reads the file and adds its complaint to warnings. Mode 0 makes the open
    // fail, so the defaults stand in for "fullscreen = on".
    SettingsFile file(path.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "cannot read the settings in " + path.string() +
                               ": Permission denied; using the defaults");
    EXPECT_EQ(file.settings(), Settings{});
    // The constructor has already told of this file, so Remember returns an empty message and
    // writes nothing. The mode is put back to 0600 afterwards so that the test itself can read the
    // file and see that no volume line came in.
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(test::ReadFile(path).find("\nvolume = 100"), std::string::npos);
  }
  if (getuid() != 0) {
    // A file that cannot be written says so once.
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // Mode 0500 lets the folder be listed and entered but not changed, so the missing "moonbarr"
    // folder cannot be made inside it. That failure comes at the first Remember, and the second
    // one returns an empty message because the reason has been given.
    chmod(locked.c_str(), 0500);
    const std::string inside = (locked / "moonbarr" / "settings.conf").string();
    SettingsFile file(inside, warnings);
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}),
              "cannot save the settings in " + inside + ": Permission denied");
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
    chmod(locked.c_str(), 0700);
  }
}

// The names in a folder that are not those given.
std::vector<std::string> OthersIn(const fs::path& folder, const std::vector<std::string>& names) {
  // A listed name need not exist, so callers may name files that only some of their cases make.
  // Whatever comes back is something the settings code left behind, such as a half-written copy.
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
  }
  return others;
}

// Each case builds both folders afresh, reads through the link, changes one setting, and then
// looks at the link and its target separately.
TEST_F(SettingsFileTest, ALinkIsReadAndWrittenThroughToItsTarget) {
  // People keep such files as links into a folder of their dotfiles.
  const fs::path config = dir_ / "config";
  const fs::path dotfiles = dir_ / "dotfiles";
  struct Case {
    const char* what;
    // A relative link counts from the folder that holds it, here config, which is why these begin
    // with "../dotfiles".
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
    // remove_all deletes a link itself and does not follow it, so the order of these two calls
    // does not matter.
    fs::remove_all(config);
    fs::remove_all(dotfiles);
    fs::create_directories(config);
    fs::create_directories(dotfiles);
    if (c.exists) std::ofstream(c.target) << "# mine\nvolume = 40\n";
    // Only the link-to-a-link case passes through this one: settings.conf leads to link.conf, and
    // that to moonbarr.conf beside it. In the last case it points at nothing and is not used.
    fs::create_symlink("moonbarr.conf", dotfiles / "link.conf");
    const fs::path path = config / "settings.conf";
    fs::create_symlink(c.link, path);

    std::vector<std::string> warnings;
    SettingsFile file(path.string(), warnings);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(warnings.empty()) << c.what << ": " << warnings.front();
    // A link to a missing target counts as no file yet: no warning, and the default volume of 100.
    EXPECT_EQ(file.settings().volume, c.exists ? 40 : 100) << c.what;
    Settings now = file.settings();
    now.fullscreen = true;
    EXPECT_EQ(file.Remember(Setting::kFullscreen, now), "") << c.what;

    // Putting a new file in the place of settings.conf would turn the link into a regular file and
    // leave the target stale. The link must still be there, with the same text as before.
    EXPECT_TRUE(fs::is_symlink(path)) << c.what;
    EXPECT_EQ(fs::read_symlink(path), c.link) << c.what;
    const std::string text = test::ReadFile(c.target);
    // The newline in front shows that the setting starts its own line and is not part of a
    // commented-out one.
    EXPECT_NE(text.find("\nfullscreen = on\n"), std::string::npos) << c.what << "\n" << text;
    if (c.exists) {
      EXPECT_TRUE(text.starts_with("# mine\nvolume = 40\n")) << c.what << text;
    }
    EXPECT_TRUE(OthersIn(config, {"settings.conf"}).empty()) << c.what;
    EXPECT_TRUE(OthersIn(dotfiles, {"moonbarr.conf", "link.conf", "new.conf"}).empty()) << c.what;
  }
}

// Each case puts something unusable at the path. The file must be refused with one warning, give
// the defaults, and stay as it was after Remember.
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
         // Nine bytes a line, 100,000 times, make 900,000 bytes, far above the 64 kB cap. One
         // warning in all shows that the lines are not judged one by one.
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
    // This removes the link or the pipe itself, not what a link leads to, so /dev/zero is not
    // touched.
    fs::remove(path);
    c.make();
    // symlink_status does not follow links, so a link is recorded as a link. Only a regular file
    // is read here: reading the device would not end, and opening the pipe would wait for a writer
    // that does not come.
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
    // A write that replaced the link or the pipe with a regular file would show as a changed type.
    EXPECT_EQ(fs::symlink_status(path).type(), type) << c.what;
    if (type == fs::file_type::regular) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of 900,000 bytes.
      EXPECT_TRUE(test::ReadFile(path) == before) << c.what;
    }
    EXPECT_TRUE(OthersIn(dir_, {"settings.conf"}).empty()) << c.what;
  }
  // A file of the largest size is read.
  fs::remove(path);
  // The ending "\nlevel = 3\n" is 11 bytes, so the file is exactly kSettingsFileCap bytes long.
  // The run of '#' is one long comment line, and level 3 is found only if the file is read to its
  // end.
  std::ofstream(path) << std::string(kSettingsFileCap - 11, '#') << "\nlevel = 3\n";
  std::vector<std::string> warnings;
  EXPECT_EQ(SettingsFile(path.string(), warnings).settings().level, 3);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Runs f in a child process and returns its exit status.
int InChild(const std::function<int()>& f) {
  // The child works on a copy of this process's memory, so its exit status is all that comes back,
  // and expectations that fail inside f would not reach the parent's results. _exit ends the child
  // without running the fixture's clean-up or the rest of the tests. A child killed by a signal
  // gives -1, which no exit status can be.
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
    // Both objects read the path before either writes, so second still holds volume 100 when first
    // saves 30. Its own Remember must write the fullscreen line alone into the file as it now is;
    // writing all its settings would put the volume back to 100.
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
  // One process for each setting. A child fills in all four values but saves only its own, so a
  // save based on an outdated copy of the file would undo another child's change.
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
        // A message from Remember ends the child with status 1, which the parent sees below. _exit
        // also keeps the child from going on to fork children of its own.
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
  // The last change is number 100: level 100 % 3 + 1 = 2, speed 100 % 9 + 1 = 2, volume 100, and
  // rumble on because 100 is even. Fullscreen was saved before the children started and must have
  // outlived all their writes.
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
  // The ids are taken before unshare, because in a new user namespace they read as the overflow id
  // until they are mapped. "0 1000 1" maps user 0 inside to user 1000 outside, for one id. An
  // unprivileged process must deny setgroups before it may write gid_map.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (uid != 0 && unshare(CLONE_NEWUSER) != 0) return false;
  if (uid != 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // The order matters: first a mount namespace of its own, then private propagation so that the
  // new mount is not passed on to the rest of the system, then the 16 kB tmpfs. All this changes
  // the calling process, so the function belongs in a child, and the mount goes when that child
  // ends.
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0;
}

TEST_F(SettingsFileTest, AFullDiskSaysSoAndLeavesTheFileWhole) {
  // The child's status for a case this system does not allow, apart from 0 to 3, which report how
  // the attempt went.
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
         // Unless ignored, SIGXFSZ would kill the child at the first write past the limit.
         // Ignored, it lets the write fail with "File too large".
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{24, 24};  // the file holds 19 bytes, and is to hold 38
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       }},
      {"a full file system", "No space left on device",
       [](const fs::path& folder) {
         std::ofstream filler(folder / "filler");
         const std::string block(1024, 'x');
         // Flushing after each block sends it to the file system at once, so the loop ends at the
         // first block that finds no room. The filler file stays and keeps the disk full.
         while (filler << block && filler.flush()) {
         }
         return true;
       }},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir_ / "small";
    fs::create_directories(folder);
    const std::string path = (folder / "settings.conf").string();
    // The limit, the ignored signal and the mount all last as long as the process, so each case
    // has a child to itself.
    const int status = InChild([&] {
      if (c.says == "No space left on device" && !MountSmallFileSystem(folder)) return kCannotTry;
      const std::string text = "# mine\nsound = off\n";
      // Written after the mount, so that the file lies on the small file system, and before fill,
      // while there is still room for it.
      std::ofstream(path) << text;
      std::vector<std::string> warnings;
      SettingsFile file(path, warnings);
      if (!c.fill(folder)) return kCannotTry;
      Settings now = file.settings();
      now.volume = 30;
      const std::string said = file.Remember(Setting::kVolume, now);
      if (said != "cannot save the settings in " + path + ": " + c.says) {
        // std::cerr is not buffered, so this line appears even though the child leaves through
        // _exit.
        std::cerr << c.what << ": " << said << "\n";
        return 1;
      }
      // A failed save must not have cut or half overwritten the old text, nor left a partial copy
      // beside it.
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
  // The value is copied because setenv may change or free the text that getenv points to. An unset
  // variable is kept apart from an empty one, so that it is unset again afterwards.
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
    // Unset, empty and relative values all fall back to .config in the home folder. The cast gives
    // the list one element type, as nullptr alone is not a const char*.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative"}) {
      With("XDG_CONFIG_HOME", unusable, [] {
        EXPECT_EQ(SettingsFile::DefaultPath(), "/home/me/.config/moonbarr/settings.conf");
      });
    }
    EXPECT_EQ(ScreenshotFolder("/shots"), "/shots");
    EXPECT_EQ(ScreenshotFolder("~/shots"), "/home/me/shots");
  });
  With("HOME", nullptr, [] {
    // With neither variable there is no place for the file, and the path is empty.
    With("XDG_CONFIG_HOME", nullptr, [] { EXPECT_EQ(SettingsFile::DefaultPath(), ""); });
  });

  // The pictures folder as xdg-user-dir says, else the home folder.
  const fs::path bin = dir_;
  // With PATH holding only the test's folder, an xdg-user-dir of the system is not found, and the
  // first call falls back to the home folder.
  With("PATH", bin.c_str(), [&] {
    With("HOME", "/home/me", [] { EXPECT_EQ(ScreenshotFolder(""), "/home/me/Moonbarr"); });
    // The stream is a temporary that closes at the end of this statement; a script still open for
    // writing could not be run. "Moonbarr" is then added to the folder it prints.
    std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\necho /home/me/Bilder\n";
    fs::permissions(bin / "xdg-user-dir", fs::perms::owner_all);
    EXPECT_EQ(ScreenshotFolder(""), "/home/me/Bilder/Moonbarr");
  });
}

}  // namespace
}  // namespace moonbarr
