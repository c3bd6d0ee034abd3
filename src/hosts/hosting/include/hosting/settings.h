// The window's settings, kept between runs in a small commented KEY = VALUE file,
// $XDG_CONFIG_HOME/moonbarr/settings.conf (~/.config when the variable is unset; on Windows
// %APPDATA%\Moonbarr\settings.conf). For one run
// the command line wins over the file and is not written back: the file changes only when
// the player changes a setting in the window. Headless runs never read or write it, so that
// their pictures stay the same from machine to machine.
//
// Each setting is declared once, as an entry of SettingEntries(): its key and the comment
// that explains it in a new file, how its value is read and written, its option on the
// command line, its item in the pause menu and the effect a change has at once. The
// settings file, --help, the manual page, the menu and the command line laid over the kept
// settings all come from these entries; a new setting is its field below, its name in
// Setting and its entry.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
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
  std::string computer = "none";  // the guns the computer plays: one of kComputerGuns
  int level = kDefaultLevel;      // the computer's skill, 1..3
  std::string screenshots;        // their folder; empty: Moonbarr in the pictures folder
  bool rumble = true;             // the gamepads' rumble at a hit, a near miss and one's own gun
  int speed = 5;                  // the speed last chosen at the question, where a gamepad starts
  bool menuOpened = false;        // the pause menu was opened once: F12 need not be shown
  std::string relay;              // where codes are joined and watched; empty: no relay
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
  kMenuOpened,
  kRelay,
};

// The guns the computer may play: none (two people play), left, right or both.
inline constexpr std::string_view kComputerGuns[] = {"none", "left", "right", "both"};

// What changing a setting does at once, beyond keeping it: the play session acts on this,
// so that a new setting with one of these effects needs no code of its own there.
enum class SettingEffect {
  kNone,          // read where it is used: the window's size at the next start, the rumble
  kSound,         // the sound on or off, at its volume
  kFullscreen,    // in or out of fullscreen
  kIntegerScale,  // the picture at whole multiples of 640 x 480, or filling the window
  kOpponent,      // the computer's guns and level, from the next key wait on
};

// The pause menu's groups of settings, in the menu's order; within a group the items come
// in the order of the entries.
enum class MenuGroup { kOpponent, kSound, kPicture, kGamepads };

// How a setting's value is read from text and written as text (the settings file, the
// command line), copied from one set of settings to another, and stepped in the menu.
struct SettingValue {
  // Stores text as the setting's value; returns an empty string, or how to write it.
  std::string (*read)(Settings& settings, std::string_view text) = nullptr;
  std::string (*write)(const Settings& settings) = nullptr;
  void (*copy)(const Settings& from, Settings& to) = nullptr;
  // For the menu: the value as a place from low to high (a switch: off 0 and on 1; a choice:
  // its number among the choices), and the value at a place. Nothing for a value the menu
  // cannot step.
  int (*place)(const Settings& settings) = nullptr;
  void (*put)(Settings& settings, int place) = nullptr;
  int low = 0;
  int high = 0;
  bool flips = false;  // a switch: any step turns it over
};

// A setting's option on the command line: it sets the setting for one run.
struct SettingOption {
  std::string_view name = {};   // as typed, "--volume"; empty: the setting has none
  std::string_view value = {};  // what the help calls its value, "N"; empty: a switch
  std::string_view sets = {};   // a switch's value, as the settings file writes it ("off")
  std::string_view help = {};   // what it does: a phrase in lower case, without a full stop
  std::string_view after = {};  // the option it follows in --help
  // Given, the option also sets this setting, from the command line's value or its default
  // (--computer alone plays at the default level, whatever level is kept).
  std::optional<Setting> alsoSets = {};
};

// A setting's item in the pause menu.
struct SettingMenuItem {
  std::string_view name = {};  // empty: not in the menu
  MenuGroup group = MenuGroup::kOpponent;
  // The value of each place in words, from the lowest; empty: the value as the file writes it.
  std::span<const std::string_view> words = {};
  int step = 1;      // a whole number moves to the next multiple of its step
  bool bar = false;  // a whole number is shown as a bar of its steps too
};

struct SettingEntry {
  Setting setting = {};
  std::string_view key = {};    // in the settings file
  std::string_view about = {};  // the comment above the key in a new file
  SettingValue value = {};
  SettingEffect effect = SettingEffect::kNone;
  SettingOption option = {};
  SettingMenuItem menu = {};
  std::string_view defaultSaid = {};  // the default in words, where its value is empty
};

// Every setting, in the order of a new settings file.
std::span<const SettingEntry> SettingEntries();
const SettingEntry& EntryOf(Setting setting);

// The settings one run is given (by the command line, or the page's address), to lay over
// the kept ones for that run alone.
struct GivenSettings {
  Settings values;             // the given settings' values; the others at their defaults
  std::vector<Setting> given;  // in the order given

  bool Gives(Setting setting) const;
  // Sets the setting from text; returns an empty string, or how to write it.
  std::string Give(Setting setting, std::string_view text);
  // The kept settings with the given ones over them.
  Settings Over(const Settings& kept) const;
};

// Reads the text of a settings file, named name in warnings. A line it cannot use (an
// unknown key, a bad value, a line that is not KEY = VALUE) adds one warning naming the file
// and the line, and the default that a bad value leaves in force. A switch takes on, yes,
// true and 1, or off, no, false and 0, in any case.
Settings ReadSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& warnings);

// The text with each line that ReadSettings cannot use commented out, the reason after it,
// so that it is said once; the same text when every line can be used.
std::string CommentBadLines(std::string_view text);

// The warnings of one settings file as one line: the first, and how many more.
std::string SettingsMessage(const std::vector<std::string>& warnings);

// The text of a settings file with the one setting as settings has it: the line that sets it
// is rewritten (the last, when several do; else its commented-out line; else a line is
// added) and every other line stays as it was. An empty text becomes a new file that names
// and explains every key.
std::string WithSetting(std::string_view text, Setting which, const Settings& settings);

// The most of a settings file that is read: a settings file is a few hundred bytes. A larger
// file is neither used nor ever rewritten.
inline constexpr std::size_t kSettingsFileCap = 64 * 1024;

// The settings file on disk. A link is followed: the file it leads to is read and replaced,
// the link stays. A change is written into what the file holds at that moment, under a lock
// of its folder, through a temporary file of this process in the same folder that replaces
// it whole, so that two windows keep each other's changes and a full disk leaves the file as
// it was.
class SettingsFile {
 public:
  // No file: the defaults, and nothing is ever written.
  SettingsFile() = default;
  // Reads the file at path, when there is one; each line it cannot use, or the file when it
  // cannot be read, adds one warning. The lines it cannot use are commented out in the file
  // with the reason, so that their warnings come once.
  SettingsFile(std::string path, std::vector<std::string>& warnings);

  // This user's settings file, or an empty string when neither $XDG_CONFIG_HOME nor $HOME
  // says where it is.
  static std::string DefaultPath();

  const Settings& settings() const { return settings_; }
  // The player changed this setting in the window: the file keeps it as now has it. Returns
  // an empty string, or why the file could not be written; after a failure nothing more is
  // written, or said. A file that could not be read is never written.
  std::string Remember(Setting which, const Settings& now);

 private:
  std::string path_;
  bool writable_ = false;
  Settings settings_;
};

// The folder where the window saves its screenshots, as the setting names it: a full path,
// or ~/ and a path in the home folder; when empty, Moonbarr in the pictures folder
// (xdg-user-dir PICTURES; Windows' Pictures known folder), or in the home folder when that
// cannot be found.
std::string ScreenshotFolder(const std::string& setting);

}  // namespace moonbarr
