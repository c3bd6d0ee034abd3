/*
 * Checks the settings file at two levels: as plain text and as a file on disk. ReadSettings turns
 * text into a Settings and appends a warning for each line it cannot use, WithSetting puts one
 * setting into a text, and CommentBadLines turns unusable lines into comments that carry their
 * reason. SettingsFile joins these on a path: opening it reads the settings and comments out bad
 * lines, and Remember saves one changed setting. Several tests feed the output of one step into
 * the next, since what is written must read back without warnings.
 */
#include "hosting/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/folders.h"
#include "support/files.h"

namespace moonbarr {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = test::FolderTest;

TEST(Settings, EachLineGivesItsSettingOrOneWarningAndTheDefault) {
  struct Case {
    std::string line;
    // Applied to a fresh Settings to make the expected result. The whole Settings is compared, so
    // a line that also changed some other setting would fail.
    std::function<void(Settings&)> gives;  // what the line changes from the defaults
    std::string warning;                   // after "f.conf:1: "; empty: none
  };
  const auto same = [](Settings&) {};
  // Keys must match in case while the words of a switch need not: "Volume" is unknown, but "TRUE"
  // is on. Spaces and tabs around key and value do not count. An empty value is allowed for
  // screenshots, where it means the default folder, but not for a switch.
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
      {"screenshots = " + std::string(kFullPathExample),
       [](Settings& s) { s.screenshots = kFullPathExample; }, ""},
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
       "screenshots 'shots': give a folder's full path, as " + std::string(kFullPathExample) +
           " or ~/Pictures, or nothing; using Moonbarr in the pictures folder"},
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
      // ASSERT leaves the test when the count is wrong, so warnings[0] is not read from an empty
      // vector.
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
  // rfind with position 0 can match only at the very start, so this asks whether the warning
  // begins with that text.
  EXPECT_EQ(warnings[0].rfind("f:4: volume '-5'", 0), 0U) << warnings[0];
}

// Both volume and windowSize differ from the defaults here, but each call may write only the
// setting it names.
TEST(Settings, ASettingIsWrittenInItsOwnLineAndEveryOtherLineStays) {
  Settings settings;
  settings.volume = 30;
  settings.windowSize = WindowSize{800, 600};
  struct Case {
    std::string text;
    Setting setting;
    std::string written;
  };
  // In the first case volume is set twice; only the later line, the one that counts when read,
  // becomes 30, and "volume = 10" stays. The last case shows that a rewritten text ends its lines
  // with "\n" even where it had "\r\n".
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
  // The newline before "volume = 30" shows that this line is live, unlike the others, which start
  // with "#".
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
    // Adds an unknown key behind the template that the first Remember wrote, as a player editing
    // by hand might.
    std::ofstream(path, std::ios::app) << "colour = blue\n";
    SettingsFile file(path.string(), warnings);
    EXPECT_TRUE(file.settings().fullscreen);
    // The 10 held beside fullscreen was not saved, so the default comes back.
    EXPECT_EQ(file.settings().volume, 100);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find(path.string() + ":"), std::string::npos) << warnings[0];
    Settings now = file.settings();
    now.rumble = false;
    EXPECT_EQ(file.Remember(Setting::kRumble, now), "");
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("\nrumble = off\n"), std::string::npos) << text;
    // The bad line stays in the file as a comment, so the player's text is not lost when another
    // setting is saved.
    EXPECT_NE(text.find("\n# colour = blue  (not used: an unknown setting)\n"), std::string::npos)
        << text;
  }
  {
    // A folder in the file's place cannot be read either.
    warnings.clear();
    // The path given is the folder itself. Reading fails with one warning, and the later Remember
    // returns an empty message, as the trouble has been told already.
    SettingsFile file(folder.string(), warnings);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Is a directory"), std::string::npos) << warnings[0];
    EXPECT_EQ(file.Remember(Setting::kVolume, Settings{}), "");
  }
}

TEST(Settings, ALineThatCannotBeUsedIsCommentedOutWithItsReason) {
  // One bad line is enough to have the text rewritten: "\r\n" becomes "\n", the bad line loses its
  // leading spaces, and a last line without an end gets one. With no bad line nothing is touched,
  // not even "\r\n" or a missing last line end.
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
    // The commented text must read without a warning, or the same line would be complained of at
    // every start.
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

// The count leaves out the warning that is shown: three warnings give the first one "and 2 more".
// One warning stands as it is, and none gives an empty message.
TEST(Settings, TheWarningsOfAFileAreOneLineNamingTheFirst) {
  EXPECT_EQ(SettingsMessage({}), "");
  EXPECT_EQ(SettingsMessage({"f:2: unknown setting 'a'; ignored"}),
            "f:2: unknown setting 'a'; ignored");
  EXPECT_EQ(SettingsMessage({"f:2: unknown setting 'a'; ignored", "f:3: x", "f:9: y"}),
            "f:2: unknown setting 'a'; ignored ... and 2 more");
}

TEST_F(SettingsFileTest, ALineThatCannotBeUsedIsSaidOnce) {
  const std::string path = In("settings.conf");
  std::ofstream(path, std::ios::binary) << "volume = loud\nlevel = 3\ncolour = green\n";
  std::vector<std::string> warnings;
  // Opening alone rewrites the file; no Remember is called. The good line between the two bad ones
  // still counts and keeps its place.
  EXPECT_EQ(SettingsFile(path, warnings).settings().level, 3);
  EXPECT_EQ(warnings.size(), 2U);
  EXPECT_EQ(test::ReadFile(path),
            "# volume = loud  (not used: give a whole number from 0 to 100)\nlevel = 3\n"
            "# colour = green  (not used: an unknown setting)\n");
  warnings.clear();
  // The second opening meets only comments and "level = 3", so the player is not told again of
  // lines already dealt with.
  EXPECT_EQ(SettingsFile(path, warnings).settings().level, 3);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

}  // namespace
}  // namespace moonbarr
