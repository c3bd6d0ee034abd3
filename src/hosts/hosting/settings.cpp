#include "hosting/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "hosting/text_lines.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

// The window's smallest and largest size: half of 640 x 480, and 16 times it.
constexpr WindowSize kSmallestWindow{320, 240};
constexpr WindowSize kLargestWindow{10240, 7680};

constexpr std::string_view kHeader =
    "# Moonbarr's settings, kept between runs: KEY = VALUE, one to a line; a line that begins\n"
    "# with # is a comment. Options on the command line win over them for one run; what is\n"
    "# changed in the window (the menu of F12 or Start, fullscreen, the window's size) is\n"
    "# saved here.\n";

std::string OnOff(bool on) {
  return on ? "on" : "off";
}

template <bool Settings::*field>
std::string ReadSwitch(Settings& settings, std::string_view value) {
  if (value != "on" && value != "off") return "give on or off";
  settings.*field = value == "on";
  return "";
}
template <bool Settings::*field>
std::string WriteSwitch(const Settings& settings) {
  return OnOff(settings.*field);
}

template <int Settings::*field, int low, int high>
std::string ReadWhole(Settings& settings, std::string_view value) {
  const auto number = WholeNumber(value, low, high);
  if (!number) {
    return "give a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  }
  settings.*field = *number;
  return "";
}
template <int Settings::*field>
std::string WriteWhole(const Settings& settings) {
  return std::to_string(settings.*field);
}

std::string ReadWindowSize(Settings& settings, std::string_view value) {
  if (value == "auto") {
    settings.windowSize.reset();
    return "";
  }
  const auto by = value.find('x');
  const auto width = WholeNumber(value.substr(0, by), kSmallestWindow.width, kLargestWindow.width);
  const auto height =
      by == std::string_view::npos
          ? std::nullopt
          : WholeNumber(value.substr(by + 1), kSmallestWindow.height, kLargestWindow.height);
  if (!width || !height) {
    return "give WIDTHxHEIGHT, from " + std::to_string(kSmallestWindow.width) + "x" +
           std::to_string(kSmallestWindow.height) + " to " + std::to_string(kLargestWindow.width) +
           "x" + std::to_string(kLargestWindow.height) + ", or auto";
  }
  settings.windowSize = WindowSize{*width, *height};
  return "";
}
std::string WriteWindowSize(const Settings& settings) {
  if (!settings.windowSize) return "auto";
  return std::to_string(settings.windowSize->width) + "x" +
         std::to_string(settings.windowSize->height);
}

std::string ReadComputer(Settings& settings, std::string_view value) {
  if (value != "none" && value != "left" && value != "right" && value != "both") {
    return "give none, left, right or both";
  }
  settings.computer = value;
  return "";
}
std::string WriteComputer(const Settings& settings) {
  return settings.computer;
}

std::string ReadFolder(Settings& settings, std::string_view value) {
  if (!value.empty() && !IsFullPath(value) && value != "~" && !value.starts_with("~/")) {
    return "give a folder's full path, as " + std::string(kFullPathExample) +
           " or ~/Pictures, or nothing";
  }
  settings.screenshots = value;
  return "";
}
std::string WriteFolder(const Settings& settings) {
  return settings.screenshots;
}

struct Entry {
  Setting setting;
  std::string_view key;
  std::string_view about;  // the comment above the key in a new file
  // Stores the value; returns an empty string, or how to write it.
  std::string (*read)(Settings& settings, std::string_view value);
  std::string (*write)(const Settings& settings);
  std::string_view defaultSaid = {};  // the default in words, where its value is empty
};

constexpr Entry kEntries[] = {
    {Setting::kWindowSize, "window-size",
     "The window's size in pixels, WIDTHxHEIGHT; auto: the largest multiple of 640 x 480 that\n"
     "# fits the desktop, at most 2 (the option --scale).",
     ReadWindowSize, WriteWindowSize},
    {Setting::kFullscreen, "fullscreen", "Fullscreen, on or off (--fullscreen, F11).",
     ReadSwitch<&Settings::fullscreen>, WriteSwitch<&Settings::fullscreen>},
    {Setting::kIntegerScale, "integer-scale",
     "The picture only at whole multiples of 640 x 480, on or off (--integer-scale).",
     ReadSwitch<&Settings::integerScale>, WriteSwitch<&Settings::integerScale>},
    {Setting::kSound, "sound", "Sound, on or off (--mute).", ReadSwitch<&Settings::sound>,
     WriteSwitch<&Settings::sound>},
    {Setting::kVolume, "volume", "The sound's volume, 0 to 100 (--volume).",
     ReadWhole<&Settings::volume, 0, 100>, WriteWhole<&Settings::volume>},
    {Setting::kComputer, "computer",
     "The guns the computer plays: none, left, right or both (--computer).", ReadComputer,
     WriteComputer},
    {Setting::kLevel, "level", "The computer's skill: 1 a beginner, 2, 3 the best (--level).",
     ReadWhole<&Settings::level, 1, 3>, WriteWhole<&Settings::level>},
    {Setting::kScreenshots, "screenshots",
     "The folder of the screenshots, a full path or ~/ and a path; nothing: Moonbarr in the\n"
     "# pictures folder.",
     ReadFolder, WriteFolder, "Moonbarr in the pictures folder"},
    {Setting::kRumble, "rumble",
     "The gamepads rumble at a hit, a near miss and a shell on one's own gun: on or off.",
     ReadSwitch<&Settings::rumble>, WriteSwitch<&Settings::rumble>},
    {Setting::kSpeed, "speed",
     "The speed last chosen at the question, 1 to 9, where a gamepad's A starts.",
     ReadWhole<&Settings::speed, 1, 9>, WriteWhole<&Settings::speed>},
};

const Entry* Find(std::string_view key) {
  for (const Entry& entry : kEntries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

const Entry& EntryOf(Setting setting) {
  for (const Entry& entry : kEntries) {
    if (entry.setting == setting) return entry;
  }
  return kEntries[0];
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Assignment {
  std::string_view key;
  std::string_view value;
};

// KEY = VALUE, with blanks around either; nothing for a line of another form.
std::optional<Assignment> Split(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const Assignment assignment{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
  if (assignment.key.empty()) return std::nullopt;
  return assignment;
}

bool IsComment(std::string_view line) {
  return Trimmed(line).starts_with('#');
}

std::string NewFileText() {
  std::string text(kHeader);
  const Settings defaults;
  for (const Entry& entry : kEntries) {
    text += "\n# " + std::string(entry.about) + "\n# " + std::string(entry.key) + " = " +
            entry.write(defaults) + "\n";
  }
  return text;
}

}  // namespace

Settings ReadSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& warnings) {
  Settings settings;
  const Settings defaults;
  const auto lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.empty() || IsComment(line)) continue;
    const std::string where = name + ":" + std::to_string(i + 1) + ": ";
    const auto assignment = Split(line);
    if (!assignment) {
      warnings.push_back(where + Quoted(line, kQuotedPiece) + " is not KEY = VALUE; ignored");
      continue;
    }
    const Entry* entry = Find(assignment->key);
    if (!entry) {
      warnings.push_back(where + "unknown setting " + Quoted(assignment->key, kQuotedPiece) +
                         "; ignored");
      continue;
    }
    if (const std::string why = entry->read(settings, assignment->value); !why.empty()) {
      entry->read(settings, entry->write(defaults));
      const std::string said =
          entry->defaultSaid.empty() ? entry->write(defaults) : std::string(entry->defaultSaid);
      warnings.push_back(where + std::string(entry->key) + " " +
                         Quoted(assignment->value, kQuotedPiece) + ": " + why + "; using " + said);
    }
  }
  return settings;
}

std::string WithSetting(std::string_view text, Setting which, const Settings& settings) {
  const std::string created = text.empty() ? NewFileText() : std::string();
  if (text.empty()) text = created;
  const Entry& entry = EntryOf(which);
  const auto lines = Lines(text);
  std::optional<std::size_t> set;
  std::optional<std::size_t> commented;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    const bool comment = IsComment(line);
    const auto assignment = Split(comment ? line.substr(1) : line);
    if (!assignment || assignment->key != entry.key) continue;
    (comment ? commented : set) = i;
  }
  const std::string assigned = std::string(entry.key) + " = " + entry.write(settings);
  const std::optional<std::size_t> replaced = set ? set : commented;
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    result += (replaced == i ? std::string_view(assigned) : lines[i]);
    result += '\n';
  }
  if (!replaced) result += assigned + "\n";
  return result;
}

SettingsFile::SettingsFile(std::string path, std::vector<std::string>& warnings)
    : path_(std::move(path)) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, Closer> file(OpenFile(path_, "rb"));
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
  const std::string folder = SettingsFolder();
  return folder.empty() ? "" : (PathOf(folder) / "settings.conf").string();
}

std::string SettingsFile::Remember(Setting which, const Settings& now) {
  if (!writable_) return "";
  namespace fs = std::filesystem;
  const std::string text = WithSetting(text_, which, now);
  const std::string temporary = path_ + ".new";
  std::error_code error;
  fs::create_directories(PathOf(path_).parent_path(), error);
  std::FILE* file = OpenFile(temporary, "wb");
  bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  if (file) written = std::fclose(file) == 0 && written;
  const int replaced = written ? MoveIntoPlace(temporary, path_) : 0;
  if (written && replaced == 0) {
    text_ = text;
    return "";
  }
  const int why = written ? replaced : writeError;
  fs::remove(PathOf(temporary), error);
  // One line says so; the settings of this run stay as the player chose them.
  writable_ = false;
  return "cannot save the settings in " + path_ + ": " + std::strerror(why);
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
