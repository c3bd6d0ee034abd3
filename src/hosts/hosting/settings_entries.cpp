// Each setting's one declaration, and the settings file's text read and written from them.
#include <algorithm>

#include "hosting/command_line.h"
#include "hosting/settings.h"
#include "hosting/text_lines.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace moonbarr {

namespace {

// The window's smallest and largest size: half of 640 x 480, and 16 times it.
constexpr WindowSize kSmallestWindow{320, 240};
constexpr WindowSize kLargestWindow{10240, 7680};

// Stands at the top of a newly made settings file. Every line of it begins with #, so Scan passes
// over it.
constexpr std::string_view kHeader =
    "# Moonbarr's settings, kept between runs: KEY = VALUE, one to a line; a line that begins\n"
    "# with # is a comment. Options on the command line win over them for one run; what is\n"
    "# changed in the window (the menu of F12 or Start, fullscreen, the window's size) is\n"
    "# saved here.\n";

// The words a switch takes, in any case; a switch is written as on or off.
constexpr std::string_view kOnWords[] = {"on", "yes", "true", "1"};
constexpr std::string_view kOffWords[] = {"off", "no", "false", "0"};

// Folds only the letters A to Z of text, so the words themselves must be in lower case: "ON"
// matches "on". The lengths are compared too, and "o" matches nothing.
bool IsOneOf(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [text](std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
  });
}

// Makes one function per field, all with the same parameters, so that the table can hold them side
// by side and settings can be carried over without knowing their types.
template <auto field>
void Copy(const Settings& from, Settings& to) {
  to.*field = from.*field;
}

// An on or off setting. Its place is 1 for on and 0 for off, and put takes any place but 0 as on.
// A word that is not known leaves the field as it was.
template <bool Settings::*field>
constexpr SettingValue Switch() {
  return {
      .read = [](Settings& settings, std::string_view text) -> std::string {
        const bool on = IsOneOf(text, kOnWords);
        if (!on && !IsOneOf(text, kOffWords)) return "give on or off";
        settings.*field = on;
        return "";
      },
      .write = [](const Settings& settings) -> std::string {
        return settings.*field ? "on" : "off";
      },
      .copy = Copy<field>,
      .place = [](const Settings& settings) { return settings.*field ? 1 : 0; },
      .put = [](Settings& settings, int place) { settings.*field = place != 0; },
      .low = 0,
      .high = 1,
      .flips = true,
  };
}

// A whole number from low to high, both included. The place is the number itself, so a level from
// 1 to 3 has places 1 to 3, not 0 to 2. A number out of range is refused, not clamped.
template <int Settings::*field, int low, int high>
constexpr SettingValue Whole() {
  return {
      .read = [](Settings& settings, std::string_view text) -> std::string {
        const auto number = WholeNumber(text, low, high);
        if (!number) {
          return "give a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        settings.*field = *number;
        return "";
      },
      .write = [](const Settings& settings) { return std::to_string(settings.*field); },
      .copy = Copy<field>,
      .place = [](const Settings& settings) { return settings.*field; },
      .put = [](Settings& settings, int place) { settings.*field = place; },
      .low = low,
      .high = high,
  };
}

// One of a few words.
template <std::string Settings::*field, const auto& choices>
constexpr SettingValue Choice() {
  return {
      .read = [](Settings& settings, std::string_view text) -> std::string {
        // Compared exactly, so unlike a switch's words these must be given in the case they are
        // listed in.
        if (std::find(std::begin(choices), std::end(choices), text) == std::end(choices)) {
          std::string how = "give";
          // Builds the list for the message: the choices a, b, c and d give "give a, b, c or d".
          for (std::size_t i = 0; i < std::size(choices); ++i) {
            how += (i == 0 ? " " : i + 1 == std::size(choices) ? " or " : ", ");
            how += choices[i];
          }
          return how;
        }
        settings.*field = text;
        return "";
      },
      .write = [](const Settings& settings) { return settings.*field; },
      .copy = Copy<field>,
      .place =
          [](const Settings& settings) {
            // The place is the word's index in choices, from 0. put indexes with it unchecked, so
            // it must be given a place from low to high.
            return static_cast<int>(
                std::find(std::begin(choices), std::end(choices), settings.*field) -
                std::begin(choices));
          },
      .put = [](Settings& settings,
                int place) { settings.*field = choices[static_cast<std::size_t>(place)]; },
      .low = 0,
      .high = static_cast<int>(std::size(choices)) - 1,
  };
}

// Takes "auto", held as no size at all, or a width and a height. Each is checked against its own
// bounds only, so the shape is free: 320x7680 is accepted.
std::string ReadWindowSize(Settings& settings, std::string_view value) {
  if (value == "auto") {
    settings.windowSize.reset();
    return "";
  }
  // "800x600" splits at index 3 into 800 and 600. Without an x the whole text is tried as the
  // width, and the missing height makes the value refused.
  const auto by = value.find('x');
  const auto width = WholeNumber(value.substr(0, by), kSmallestWindow.width, kLargestWindow.width);
  const auto height =
      by == std::string_view::npos
          ? std::nullopt
          : WholeNumber(value.substr(by + 1), kSmallestWindow.height, kLargestWindow.height);
  // Both numbers are checked before the field is touched, so a refused text leaves the earlier
  // size in place.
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

// Takes nothing, a full path, "~" or a path that begins with "~/"; a form such as "~name/x" is
// refused unless IsFullPath takes it. The text is stored as given, and ScreenshotFolder puts the
// home folder in place of "~" when it is used.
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

// Parses the URL only to check it and keeps the text, so the file gets back what the player wrote.
// PlanRun parses it again when a network game needs the relay.
std::string ReadRelay(Settings& settings, std::string_view value) {
  std::string why;
  if (!value.empty() && !ParseRelayUrl(value, why)) return why;
  settings.relay = value;
  return "";
}
std::string WriteRelay(const Settings& settings) {
  return settings.relay;
}

// In the order of kComputerGuns, since an opponent's place is an index into that array. The
// assertion below checks only that the counts agree: when one array is reordered, the other must
// follow.
constexpr std::string_view kOpponentWords[] = {
    "two players",
    "the computer, left gun",
    "the computer, right gun",
    "the computer, both guns",
};
static_assert(std::size(kOpponentWords) == std::size(kComputerGuns));
// One word for each level from 1 to 3, so the first belongs to place 1. A change to the level's
// range needs a change here too.
constexpr std::string_view kLevelWords[] = {"1, a beginner", "2", "3, the best"};

// The table that reading, writing and the command line's settings all go through. New files list
// the settings in this order. Each Setting needs an entry, or EntryOf answers with the first one.
// An about text that runs over a line must begin its next line with "# ", as NewFileText adds that
// only once; a line without it would be read as a setting. Entries whose value has no place and
// put, such as the window's size, have no menu part.
constexpr SettingEntry kEntries[] = {
    {
        .setting = Setting::kWindowSize,
        .key = "window-size",
        .about = "The window's size in pixels, WIDTHxHEIGHT; auto: the largest multiple of 640 x "
                 "480 that\n# fits the desktop, at most 2 (the option --scale).",
        .value = {.read = ReadWindowSize,
                  .write = WriteWindowSize,
                  .copy = Copy<&Settings::windowSize>},
    },
    {
        .setting = Setting::kFullscreen,
        .key = "fullscreen",
        .about = "Fullscreen, on or off (--fullscreen, F11).",
        .value = Switch<&Settings::fullscreen>(),
        .effect = SettingEffect::kFullscreen,
        .option = {.name = "--fullscreen",
                   .sets = "on",
                   .help = "start in fullscreen (F11 or Alt+Enter toggles it)",
                   .after = "--volume"},
        .menu = {.name = "Fullscreen", .group = MenuGroup::kPicture},
    },
    {
        .setting = Setting::kIntegerScale,
        .key = "integer-scale",
        .about = "The picture only at whole multiples of 640 x 480, on or off (--integer-scale).",
        .value = Switch<&Settings::integerScale>(),
        .effect = SettingEffect::kIntegerScale,
        .option = {.name = "--integer-scale",
                   .sets = "on",
                   .help = "show the picture only at whole multiples of 640 x 480",
                   .after = "--scale"},
        .menu = {.name = "Whole-number scaling", .group = MenuGroup::kPicture},
    },
    {
        .setting = Setting::kSound,
        .key = "sound",
        .about = "Sound, on or off (--mute).",
        .value = Switch<&Settings::sound>(),
        .effect = SettingEffect::kSound,
        .option =
            {.name = "--mute", .sets = "off", .help = "play without sound", .after = "--clock"},
        .menu = {.name = "Sound", .group = MenuGroup::kSound},
    },
    {
        .setting = Setting::kVolume,
        .key = "volume",
        .about = "The sound's volume, 0 to 100 (--volume).",
        .value = Whole<&Settings::volume, 0, 100>(),
        .effect = SettingEffect::kSound,
        .option = {.name = "--volume",
                   .value = "N",
                   .help = "the sound's volume, 0 (silent) to 100 (the default)",
                   .after = "--mute"},
        .menu = {.name = "Volume", .group = MenuGroup::kSound, .step = 10, .bar = true},
    },
    {
        .setting = Setting::kComputer,
        .key = "computer",
        .about = "The guns the computer plays: none, left, right or both (--computer).",
        .value = Choice<&Settings::computer, kComputerGuns>(),
        .effect = SettingEffect::kOpponent,
        .option = {.name = "--computer",
                   .value = "SIDE",
                   .help = "the computer plays the left or the right gun, or both; none: two "
                           "people play (the default unless the settings say otherwise)",
                   .after = "--screenshot",
                   .alsoSets = Setting::kLevel},
        .menu = {.name = "Opponent", .group = MenuGroup::kOpponent, .words = kOpponentWords},
    },
    {
        .setting = Setting::kLevel,
        .key = "level",
        .about = "The computer's skill: 1 a beginner, 2, 3 the best (--level).",
        .value = Whole<&Settings::level, 1, 3>(),
        .effect = SettingEffect::kOpponent,
        .option = {.name = "--level",
                   .value = "N",
                   .help = "the computer's skill: 1 a beginner, 2 (the default), 3 the best",
                   .after = "--computer"},
        .menu = {.name = "Computer's level", .group = MenuGroup::kOpponent, .words = kLevelWords},
    },
    {
        .setting = Setting::kScreenshots,
        .key = "screenshots",
        .about = "The folder of the screenshots, a full path or ~/ and a path; nothing: Moonbarr "
                 "in the\n# pictures folder.",
        .value = {.read = ReadFolder, .write = WriteFolder, .copy = Copy<&Settings::screenshots>},
        .defaultSaid = "Moonbarr in the pictures folder",
    },
    {
        .setting = Setting::kRumble,
        .key = "rumble",
        .about =
            "The gamepads rumble at a hit, a near miss and a shell on one's own gun: on or off.",
        .value = Switch<&Settings::rumble>(),
        .menu = {.name = "Gamepad rumble", .group = MenuGroup::kGamepads},
    },
    {
        .setting = Setting::kSpeed,
        .key = "speed",
        .about = "The speed last chosen at the question, 1 to 9, where a gamepad's A starts.",
        .value = Whole<&Settings::speed, 1, 9>(),
    },
    {
        .setting = Setting::kMenuOpened,
        .key = "menu-opened",
        .about = "Whether the pause menu was ever opened: until it is, the window says \"F12: "
                 "menu\".",
        .value = Switch<&Settings::menuOpened>(),
    },
    {
        .setting = Setting::kRelay,
        .key = "relay",
        .about = "The relay where --join CODE and --watch CODE meet a game, ws://HOST:PORT or "
                 "wss://HOST[:PORT],\n# its path /relay unless given; nothing: none.",
        .value = {.read = ReadRelay, .write = WriteRelay, .copy = Copy<&Settings::relay>},
        .option = {.name = "--relay",
                   .value = "URL",
                   .help = "meet the other player at the relay at URL (ws://HOST:PORT or "
                           "wss://HOST[:PORT], the path /relay unless given): --host there, "
                           "--join or --watch CODE there",
                   .after = "--code"},
        .defaultSaid = "none",
    },
};

// Keys are matched exactly, in lower case as the table has them. The pointer leads into the
// constant table and stays valid; null means an unknown key.
const SettingEntry* Find(std::string_view key) {
  for (const SettingEntry& entry : kEntries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// Returns a view into text, without a copy. For " a b " the first index is 1 and the last 3, which
// gives the 3 characters "a b"; a text of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Both are views into the line that was split, so the file's text must outlive them.
struct Assignment {
  std::string_view key;
  std::string_view value;
};

// KEY = VALUE, with blanks around either; nothing for a line of another form.
std::optional<Assignment> Split(std::string_view line) {
  // Splits at the first =, so a value may hold more of them: "k = a=b" gives the key k and the
  // value a=b. An empty value is allowed and an empty key is not.
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const Assignment assignment{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))};
  if (assignment.key.empty()) return std::nullopt;
  return assignment;
}

bool IsComment(std::string_view line) {
  return Trimmed(line).starts_with('#');
}

// A line that cannot be used.
struct BadLine {
  std::size_t index;    // from 0
  std::string warning;  // what is wrong and what is done instead
  std::string reason;   // what is wrong, for the comment in the file
};

// Reads the settings the lines give; adds each line it cannot use.
Settings Scan(const std::vector<std::string_view>& lines, std::vector<BadLine>& bad) {
  // Starts from the defaults, so a setting the file does not name keeps its default. When a key
  // comes twice, the later line wins.
  Settings settings;
  const Settings defaults;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.empty() || IsComment(line)) continue;
    const auto assignment = Split(line);
    if (!assignment) {
      bad.push_back(
          {i, Quoted(line, kQuotedPiece) + " is not KEY = VALUE; ignored", "not KEY = VALUE"});
      continue;
    }
    const SettingEntry* entry = Find(assignment->key);
    if (!entry) {
      bad.push_back({i, "unknown setting " + Quoted(assignment->key, kQuotedPiece) + "; ignored",
                     "an unknown setting"});
      continue;
    }
    if (std::string why = entry->value.read(settings, assignment->value); !why.empty()) {
      // Puts the default back even when an earlier line gave a good value: "volume = 30" followed
      // by "volume = 300" ends at the default volume, not at 30. That keeps the settings true to
      // the "using" part of the warning.
      entry->value.copy(defaults, settings);
      // The screenshots folder and the relay describe their defaults in words of their own; the
      // others show the default as it would be written in the file.
      const std::string said = entry->defaultSaid.empty() ? entry->value.write(defaults)
                                                          : std::string(entry->defaultSaid);
      // The parts in braces are evaluated in order, so the warning has copied why before the last
      // part moves it away. The two must not change places.
      bad.push_back({i,
                     std::string(entry->key) + " " + Quoted(assignment->value, kQuotedPiece) +
                         ": " + why + "; using " + said,
                     std::move(why)});
    }
  }
  return settings;
}

// Writes each setting as a commented default, "# key = value", below its description. Such a file
// still reads as all defaults, and WithSetting later finds the commented line and puts the chosen
// value in its place.
std::string NewFileText() {
  std::string text(kHeader);
  const Settings defaults;
  for (const SettingEntry& entry : kEntries) {
    text += "\n# " + std::string(entry.about) + "\n# " + std::string(entry.key) + " = " +
            entry.value.write(defaults) + "\n";
  }
  return text;
}

}  // namespace

// The span refers to the constant table, so callers may keep it and pointers to its entries.
std::span<const SettingEntry> SettingEntries() {
  return kEntries;
}

// Returns a reference and so has no way to say "not found": a Setting without an entry would get
// the first one.
const SettingEntry& EntryOf(Setting setting) {
  for (const SettingEntry& entry : kEntries) {
    if (entry.setting == setting) return entry;
  }
  return kEntries[0];
}

bool GivenSettings::Gives(Setting setting) const {
  return std::find(given.begin(), given.end(), setting) != given.end();
}

// Checks the text first, so a refused value is not listed as given. A setting given twice is
// listed once, with its last accepted value.
std::string GivenSettings::Give(Setting setting, std::string_view text) {
  if (std::string why = EntryOf(setting).value.read(values, text); !why.empty()) return why;
  if (!Gives(setting)) given.push_back(setting);
  return "";
}

// Lays the given settings over the kept ones and leaves the rest alone. An option with alsoSets
// brings a second setting with it: --computer without --level takes the level held in values, not
// the kept one. Both come from values, so the order they were given in does not matter.
Settings GivenSettings::Over(const Settings& kept) const {
  Settings settings = kept;
  for (const Setting setting : given) {
    const SettingEntry& entry = EntryOf(setting);
    entry.value.copy(values, settings);
    if (entry.option.alsoSets) EntryOf(*entry.option.alsoSets).value.copy(values, settings);
  }
  return settings;
}

// Adds to warnings without clearing them, so a caller can compare the size before and after to see
// whether this text had bad lines. Line numbers in the messages count from 1: index 4 is reported
// as "name:5: ".
Settings ReadSettings(std::string_view text, const std::string& name,
                      std::vector<std::string>& warnings) {
  std::vector<BadLine> bad;
  const Settings settings = Scan(Lines(text), bad);
  for (const BadLine& line : bad) {
    warnings.push_back(name + ":" + std::to_string(line.index + 1) + ": " + line.warning);
  }
  return settings;
}

// Scans the text afresh rather than taking earlier results, because the file may have changed on
// disk since it was read. What it comments out is skipped by the next Scan, so running it again
// changes nothing.
std::string CommentBadLines(std::string_view text) {
  const auto lines = Lines(text);
  std::vector<BadLine> bad;
  Scan(lines, bad);
  // Hands the text back byte for byte, so that Rewrite sees no change and leaves the file alone.
  if (bad.empty()) return std::string(text);
  std::string result;
  // Scan adds at most one bad line per index, in rising order, so a single iterator keeps step
  // with the loop.
  auto next = bad.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (next != bad.end() && next->index == i) {
      // "volume = 300" becomes "# volume = 300  (not used: give a whole number from 0 to 100)".
      // WithSetting still finds the key in it and can replace the line with a good value.
      result += "# " + std::string(Trimmed(lines[i])) + "  (not used: " + next->reason + ")";
      ++next;
    } else {
      result += lines[i];
    }
    result += '\n';
  }
  return result;
}

// Fits all warnings into one message: with three of them, the first is shown, followed by " ...
// and 2 more".
std::string SettingsMessage(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return "";
  if (warnings.size() == 1) return warnings.front();
  return warnings.front() + " ... and " + std::to_string(warnings.size() - 1) + " more";
}

// Returns the text with one setting assigned and the other lines kept in their order. An empty
// text is first replaced by a new file's, so the first change saved also brings the descriptions.
std::string WithSetting(std::string_view text, Setting which, const Settings& settings) {
  // text and lines are views into created when it is used, so it has to live until the function
  // returns.
  const std::string created = text.empty() ? NewFileText() : std::string();
  if (text.empty()) text = created;
  const SettingEntry& entry = EntryOf(which);
  const auto lines = Lines(text);
  std::optional<std::size_t> set;
  std::optional<std::size_t> commented;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    const bool comment = IsComment(line);
    // A comment is split without its #, so "# volume = 50" counts as a commented line for volume.
    // Prose that happens to hold an = is passed over, as its key does not match.
    const auto assignment = Split(comment ? line.substr(1) : line);
    if (!assignment || assignment->key != entry.key) continue;
    (comment ? commented : set) = i;
  }
  const std::string assigned = std::string(entry.key) + " = " + entry.value.write(settings);
  // A live line is preferred to a commented one. Of several live lines the last is taken, because
  // Scan lets the last one win and a change to an earlier line would have no effect.
  const std::optional<std::size_t> replaced = set ? set : commented;
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty replaced is equal to no index, so then each line is copied as it stands and the
    // assignment is added at the end.
    result += (replaced == i ? std::string_view(assigned) : lines[i]);
    result += '\n';
  }
  if (!replaced) result += assigned + "\n";
  return result;
}

}  // namespace moonbarr
