// The window's settings, kept between runs in a small commented KEY = VALUE file,
// $XDG_CONFIG_HOME/moonbarr/settings.conf (~/.config when the variable is unset; on Windows
// %APPDATA%\Moonbarr\settings.conf). For one run
// the command line wins over the file and is not written back: the file changes only when
// the player changes a setting in the window. Headless runs never read or write it, so that
// their pictures stay the same from machine to machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer.h"

namespace moonbarr {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct Settings {
  // The window's size in pixels; nothing: the largest multiple of 640 x 480 that fits the
  // desktop, at most 2.
  std::optional<WindowSize> windowSize;
  bool fullscreen = false;
  bool integerScale = false;  // the picture at whole multiples of 640 x 480 only
  bool sound = true;
  int volume = 100;               // 0..100
  std::string computer = "none";  // the guns the computer plays: none, left, right or both
  int level = kDefaultLevel;      // the computer's skill, 1..3
  std::string screenshots;        // their folder; empty: Moonbarr in the pictures folder
  bool rumble = true;             // the gamepads' rumble at a hit, a near miss and one's own gun
  int speed = 5;                  // the speed last chosen at the question, where a gamepad starts
  bool operator==(const Settings&) const = default;
};

enum class Setting {
  kWindowSize,
  kFullscreen,
  kIntegerScale,
  kSound,
  kVolume,
  kComputer,
  kLevel,
  kScreenshots,
  kRumble,
  kSpeed,
};

// Reads the text of a settings file, named name in warnings. A line it cannot use (an
// unknown key, a bad value, a line that is not KEY = VALUE) adds one warning naming the file
// and the line, and the default that a bad value leaves in force.
Settings ReadSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& warnings);

// The text of a settings file with the one setting as settings has it: the line that sets it
// is rewritten (the last, when several do; else its commented-out line; else a line is
// added) and every other line stays as it was. An empty text becomes a new file that names
// and explains every key.
std::string WithSetting(std::string_view text, Setting which, const Settings& settings);

class SettingsFile {
 public:
  // No file: the defaults, and nothing is ever written.
  SettingsFile() = default;
  // Reads the file at path, when there is one; each line it cannot use, or the file when it
  // cannot be read, adds one warning.
  SettingsFile(std::string path, std::vector<std::string>& warnings);

  // This user's settings file, or an empty string when neither $XDG_CONFIG_HOME nor $HOME
  // says where it is.
  static std::string DefaultPath();

  const Settings& settings() const { return settings_; }
  // The player changed this setting in the window: the file keeps it as now has it. Returns
  // an empty string, or why the file could not be written. A file that could not be read is
  // never written.
  std::string Remember(Setting which, const Settings& now);

 private:
  std::string path_;
  std::string text_;  // as read, then as last written
  bool writable_ = false;
  Settings settings_;
};

// The folder where the window saves its screenshots, as the setting names it: a full path,
// or ~/ and a path in the home folder; when empty, Moonbarr in the pictures folder
// (xdg-user-dir PICTURES; Windows' Pictures known folder), or in the home folder when that
// cannot be found.
std::string ScreenshotFolder(const std::string& setting);

}  // namespace moonbarr
