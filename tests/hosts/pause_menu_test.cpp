// The pause menu's keys and what they change, its panel, the panel drawn over a canvas, and
// whose gamepad counts at a key wait.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hosting/pad_mapping.h"
#include "hosting/pause_menu.h"
#include "hosting/text_panel.h"
#include "machine/font.h"
#include "machine/screen_image.h"

namespace moonbarr {
namespace {

using Kind = MenuCommand::Kind;

// The text of a panel's row, characters only.
std::u32string Row(const TextPanel& panel, int row) {
  std::u32string text;
  for (int column = 0; column < panel.columns; ++column) {
    // The cells lie row after row, so row 2 of a panel 40 columns wide starts at cell 80.
    text += panel.cells[static_cast<std::size_t>(row) * panel.columns + column].character;
  }
  return text;
}

// UTF-8 text as a panel's characters.
std::u32string Characters(std::string_view utf8) {
  // A panel of one row, exactly as wide as the text, filled by PutText: the text to look for then
  // has one character per cell, just as Row reads it from a menu's panel.
  TextPanel cells{TextWidth(utf8), 1, std::vector<PanelCell>(TextWidth(utf8))};
  PutText(cells, 0, 0, cells.columns, utf8, 0);
  return Row(cells, 0);
}

bool Shows(const TextPanel& panel, std::string_view utf8) {
  // The text must stand within one row; one that is broken over two rows is not found.
  const std::u32string text = Characters(utf8);
  for (int row = 0; row < panel.rows; ++row) {
    if (Row(panel, row).find(text) != std::u32string::npos) return true;
  }
  return false;
}

// Presses the keys and returns the last command.
MenuCommand Press(PauseMenu& menu, const std::vector<MenuKey>& keys) {
  // The commands of the earlier keys are dropped. With no keys at all the result is the default
  // command, which stands for "nothing to do".
  MenuCommand last;
  for (const MenuKey key : keys) last = menu.Press(key);
  return last;
}

// Moves down to the item, so that a new item in the menu changes no case.
void Select(PauseMenu& menu, const std::string& item) {
  // The bound of 40 presses is well above the menu's eleven items; it ends the loop when the item
  // is not there, and the check below then names it.
  for (int press = 0; press < 40 && !Shows(menu.Panel(), "▶ " + item); ++press) {
    menu.Press(MenuKey::kDown);
  }
  ASSERT_TRUE(Shows(menu.Panel(), "▶ " + item)) << item;
}

TEST(PauseMenu, ItemsChangeTheirSettingsWithinTheirRange) {
  using enum MenuKey;
  // A case selects its item, presses its keys and compares both the last command and the settings.
  // An empty command means that the host of the menu has nothing to do.
  struct Case {
    const char* what;
    Settings before;
    std::string item;  // chosen first
    std::vector<MenuKey> keys;
    MenuCommand command;
    Settings after;  // only the fields a case names differ from before
  };
  // Starts from the default settings and changes what the case names, so "after" also pins down
  // that the other fields stay as they were.
  const auto with = [](auto change) {
    Settings settings;
    change(settings);
    return settings;
  };
  const Settings plain;
  // Left and right stop at the ends of a range and then give an empty command, while Enter goes
  // round: level 3 to 1, volume 100 to 0. Volume moves on a grid of ten, so 45 goes to 50 or 40,
  // not to 55 or 35. The question after Quit starts on No, which is why the cases that quit press
  // down before they choose.
  const Case cases[] = {
      {"the computer on the left",
       plain,
       "Opponent",
       {kRight},
       {Kind::kChanged, Setting::kComputer},
       with([](Settings& s) { s.computer = "left"; })},
      {"the opponents stop at both",
       with([](Settings& s) { s.computer = "both"; }),
       "Opponent",
       {kRight},
       {},
       with([](Settings& s) { s.computer = "both"; })},
      {"Enter goes round to two players",
       with([](Settings& s) { s.computer = "both"; }),
       "Opponent",
       {kChoose},
       {Kind::kChanged, Setting::kComputer},
       plain},
      {"the level stops at 1",
       with([](Settings& s) { s.level = 1; }),
       "Computer's level",
       {kLeft},
       {},
       with([](Settings& s) { s.level = 1; })},
      {"Enter goes round from level 3 to 1",
       with([](Settings& s) { s.level = 3; }),
       "Computer's level",
       {kChoose},
       {Kind::kChanged, Setting::kLevel},
       with([](Settings& s) { s.level = 1; })},
      {"sound off",
       plain,
       "Sound",
       {kChoose},
       {Kind::kChanged, Setting::kSound},
       with([](Settings& s) { s.sound = false; })},
      {"volume a step down",
       plain,
       "Volume",
       {kLeft},
       {Kind::kChanged, Setting::kVolume},
       with([](Settings& s) { s.volume = 90; })},
      {"volume between steps goes to the next one up",
       with([](Settings& s) { s.volume = 45; }),
       "Volume",
       {kRight},
       {Kind::kChanged, Setting::kVolume},
       with([](Settings& s) { s.volume = 50; })},
      {"...and down",
       with([](Settings& s) { s.volume = 45; }),
       "Volume",
       {kLeft},
       {Kind::kChanged, Setting::kVolume},
       with([](Settings& s) { s.volume = 40; })},
      {"volume stops at 0",
       with([](Settings& s) { s.volume = 0; }),
       "Volume",
       {kLeft},
       {},
       with([](Settings& s) { s.volume = 0; })},
      {"Enter goes round from full volume to none",
       plain,
       "Volume",
       {kChoose},
       {Kind::kChanged, Setting::kVolume},
       with([](Settings& s) { s.volume = 0; })},
      {"fullscreen",
       plain,
       "Fullscreen",
       {kRight},
       {Kind::kChanged, Setting::kFullscreen},
       with([](Settings& s) { s.fullscreen = true; })},
      {"a switch turns over either way",
       with([](Settings& s) { s.fullscreen = true; }),
       "Fullscreen",
       {kRight},
       {Kind::kChanged, Setting::kFullscreen},
       plain},
      {"whole-number scaling",
       plain,
       "Whole-number scaling",
       {kChoose},
       {Kind::kChanged, Setting::kIntegerScale},
       with([](Settings& s) { s.integerScale = true; })},
      {"rumble off",
       plain,
       "Gamepad rumble",
       {kLeft},
       {Kind::kChanged, Setting::kRumble},
       with([](Settings& s) { s.rumble = false; })},
      {"screenshot", plain, "Screenshot", {kChoose}, {Kind::kScreenshot}, plain},
      {"Resume closes", plain, "Resume", {kChoose}, {Kind::kClose}, plain},
      {"Esc closes", plain, "Opponent", {kBack}, {Kind::kClose}, plain},
      {"the controls page and back", plain, "Controls", {kChoose, kBack}, {}, plain},
      {"Quit asks first; No goes back", plain, "Quit", {kChoose, kChoose}, {}, plain},
      {"Quit asks first; Yes quits",
       plain,
       "Quit",
       {kChoose, kDown, kChoose},
       {Kind::kQuit},
       plain},
      {"Esc at the question goes back", plain, "Quit", {kChoose, kDown, kBack, kDown}, {}, plain},
      {"up from the first item goes round to Quit",
       plain,
       "Resume",
       {kUp, kChoose, kDown, kChoose},
       {Kind::kQuit},
       plain},
  };
  for (const Case& c : cases) {
    // A new menu for each case, as the selection and the open page would carry over. The empty
    // second argument leaves the opponent free to change.
    PauseMenu menu(c.before, "");
    Select(menu, c.item);
    EXPECT_EQ(Press(menu, c.keys), c.command) << c.what;
    EXPECT_EQ(menu.settings(), c.after) << c.what;
  }
}

TEST(PauseMenu, AnOpponentFixedForTheRunStaysAndSaysWhy) {
  // The computer's guns and its level alike: a level chosen would bring the computer in.
  PauseMenu menu(Settings{}, "Not in a network game.");
  // Right and Enter take different ways through a range, so both are tried on each item; neither
  // may report a change, and the reason has to show while the item is selected.
  for (const char* item : {"Opponent", "Computer's level"}) {
    Select(menu, item);
    EXPECT_EQ(menu.Press(MenuKey::kRight), MenuCommand{}) << item;
    EXPECT_EQ(menu.Press(MenuKey::kChoose), MenuCommand{}) << item;
    EXPECT_TRUE(Shows(menu.Panel(), "Not in a network game.")) << item;
  }
  // The menu gave no command, and its settings must agree: a value changed in silence would come
  // out with the next command.
  EXPECT_EQ(menu.settings(), Settings{});
  // The other settings still change.
  Select(menu, "Sound");
  EXPECT_EQ(menu.Press(MenuKey::kChoose), (MenuCommand{Kind::kChanged, Setting::kSound}));
}

TEST(PauseMenu, PanelsAreFramedAndShowTheChoices) {
  Settings settings;
  settings.computer = "right";
  settings.volume = 40;
  PauseMenu menu(settings, "");
  TextPanel panel = menu.Panel();
  // Row() works out its indexes from columns and rows, so a panel with fewer cells would be read
  // past its end.
  ASSERT_EQ(panel.cells.size(), static_cast<std::size_t>(panel.columns * panel.rows));
  // A double frame, as the game's boxes have.
  EXPECT_EQ(Row(panel, 0).front(), U'╔');
  EXPECT_EQ(Row(panel, 0).back(), U'╗');
  EXPECT_EQ(Row(panel, panel.rows - 1).front(), U'╚');
  EXPECT_EQ(Row(panel, 1).back(), U'║');
  EXPECT_TRUE(Shows(panel, "▶ Resume"));
  // Resume, the settings' items by group (the opponent first), then the menu's own.
  int last = 0;
  for (const char* item :
       {"Resume", "Opponent", "Computer's level", "Sound", "Volume", "Fullscreen",
        "Whole-number scaling", "Gamepad rumble", "Controls", "Screenshot", "Quit"}) {
    // Looks for the row where the item's name starts at column 4: the frame is at 0, the mark "▶"
    // at 2 and a blank at 3. The fixed column keeps the same word elsewhere in the panel from
    // counting. Each row found must lie below the one before, which checks the order.
    int row = 1;
    while (row < panel.rows && Row(panel, row).find(Characters(item)) != 4) ++row;
    EXPECT_GT(row, last) << item;
    last = row;
  }
  for (const SettingEntry& entry : SettingEntries()) {
    // A setting with an empty menu name has no item in the menu.
    if (!entry.menu.name.empty()) {
      EXPECT_TRUE(Shows(panel, std::string(entry.menu.name))) << entry.menu.name;
    }
  }
  EXPECT_TRUE(Shows(panel, "the computer, right gun"));
  // The bar has ten blocks, one for each ten of volume: 40 fills four.
  EXPECT_TRUE(Shows(panel, "████░░░░░░ 40"));
  menu.Press(MenuKey::kDown);
  EXPECT_TRUE(Shows(menu.Panel(), "▶ Opponent"));
  EXPECT_FALSE(Shows(menu.Panel(), "▶ Resume"));
  menu.SetNote("saved the screen");
  EXPECT_TRUE(Shows(menu.Panel(), "saved the screen"));
  menu.Press(MenuKey::kDown);  // the next key takes the note away
  EXPECT_FALSE(Shows(menu.Panel(), "saved the screen"));

  Select(menu, "Controls");
  menu.Press(MenuKey::kChoose);
  // The controls page takes the place of the main panel, so it has to be fetched again.
  panel = menu.Panel();
  for (const char* control : {"F12", "Start", "Back", "any button", "shoulders"}) {
    EXPECT_TRUE(Shows(panel, control)) << control;
  }
  // Select looks for its item on the main panel, so the controls page must be left first.
  menu.Press(MenuKey::kBack);
  Select(menu, "Quit");
  menu.Press(MenuKey::kChoose);
  EXPECT_TRUE(Shows(menu.Panel(), "Quit Moonbarr?"));
}

// The row of the panel that shows the text; -1 when none does.
int RowShowing(const TextPanel& panel, std::string_view utf8) {
  // The topmost row wins when the text stands in several. Tap takes a row number, so the tests
  // find it by the text and need not know the layout.
  const std::u32string text = Characters(utf8);
  for (int row = 0; row < panel.rows; ++row) {
    if (Row(panel, row).find(text) != std::u32string::npos) return row;
  }
  return -1;
}

TEST(PauseMenu, ATapChoosesWhatItsRowShows) {
  PauseMenu menu(Settings{}, "");
  TextPanel panel = menu.Panel();
  // Every item's row takes a tap, and nothing else on the main panel does.
  ASSERT_EQ(panel.tapRows.size(), 11U);
  for (const int row : panel.tapRows) {
    // The row must hold something besides blanks, the mark and the frame.
    EXPECT_NE(Row(panel, row).find_first_not_of(U" ▶║"), std::u32string::npos) << row;
  }
  // The title's row is not an item, so a tap on it gives an empty command.
  EXPECT_EQ(menu.Tap(RowShowing(panel, "Moonbarr: the game stands still")), MenuCommand{});
  // One tap both selects and chooses: it does what Enter does on the item, here turning the sound
  // off.
  EXPECT_EQ(menu.Tap(RowShowing(panel, "Sound")), (MenuCommand{Kind::kChanged, Setting::kSound}));
  EXPECT_FALSE(menu.settings().sound);
  // The item tapped is the one selected, as the keys see it.
  EXPECT_NE(RowShowing(menu.Panel(), "▶ Sound"), -1);
  // The panel fetched before the first tap still serves, because changing a value moves no rows.
  EXPECT_EQ(menu.Tap(RowShowing(panel, "Volume")), (MenuCommand{Kind::kChanged, Setting::kVolume}));

  EXPECT_EQ(menu.Tap(RowShowing(panel, "Controls")), MenuCommand{});
  panel = menu.Panel();
  EXPECT_NE(RowShowing(panel, "Gamepad"), -1);
  // The last row that takes a tap on the controls page leads back to the main panel; the empty
  // command shows that the menu itself stays open.
  EXPECT_EQ(menu.Tap(panel.tapRows.back()), MenuCommand{});
  panel = menu.Panel();
  EXPECT_NE(RowShowing(panel, "Resume"), -1);

  // Quit asks first: No goes back, Yes quits, whichever was selected.
  EXPECT_EQ(menu.Tap(RowShowing(panel, "Quit")), MenuCommand{});
  panel = menu.Panel();
  // The question offers two rows, No and Yes.
  EXPECT_EQ(panel.tapRows.size(), 2U);
  EXPECT_EQ(menu.Tap(RowShowing(panel, "No, go back")), MenuCommand{});
  EXPECT_NE(RowShowing(menu.Panel(), "Resume"), -1);
  // The menu went back to the main panel, so Quit has to be tapped again to reach the question.
  menu.Tap(RowShowing(menu.Panel(), "Quit"));
  EXPECT_EQ(menu.Tap(RowShowing(menu.Panel(), "Yes, quit")), MenuCommand{Kind::kQuit});

  PauseMenu resume(Settings{}, "");
  EXPECT_EQ(resume.Tap(RowShowing(resume.Panel(), "Resume")), MenuCommand{Kind::kClose});
}

TEST(TextPanel, IsDrawnCentredInTheGamesFontAtThePicturesScale) {
  // Two cells in one row: an "A" in colour 14 and a blank in colour 1, which has no lit pixels and
  // so must come out black.
  TextPanel panel{2, 1, {{'A', 14}, {' ', 1}}, {}};
  PixelFormat format;
  // Fills the canvas beforehand, so that a pixel the drawing did not reach can be told from a
  // black one.
  constexpr std::uint32_t kUntouched = 0x12345678;
  // A 1280 x 960 picture, twice the game's, in a wider canvas.
  const int width = 1400;
  const int height = 960;
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, kUntouched);
  // The picture starts 60 pixels in, which leaves a margin of 60 on either side of the 1400: a
  // panel centred on the canvas's corner or drawn without the offset would miss the expected
  // place.
  const Area picture{60, 0, 1280, 960};
  const Area drawn = DrawPanel(panel, picture, {canvas.data(), width, height, width, format});
  // A cell is 8 x 16 font pixels, 16 x 32 at twice the size, so the two cells take 32 x 32. The
  // picture's centre is at x = 60 + 640 = 700 and y = 480; half the panel back from it gives 684
  // and 464.
  EXPECT_EQ(drawn, (Area{60 + 640 - 16, 480 - 16, 32, 32}));
  const auto at = [&](int x, int y) { return canvas[static_cast<std::size_t>(y) * width + x]; };
  const std::uint32_t yellow = Packed(kTextColours[14], format);
  const std::uint32_t black = Packed(kTextColours[0], format);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a glyph's row is its leftmost pixel: x = 0 tests 0x80, x = 7 tests
      // 0x01.
      const bool lit = (kFontGlyphs['A'][y] & (0x80 >> x)) != 0;
      // Each of the font's pixels is 2 x 2 of the canvas's.
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          ASSERT_EQ(at(drawn.x + 2 * x + dx, drawn.y + 2 * y + dy), lit ? yellow : black)
              << x << "," << y;
        }
      }
      EXPECT_EQ(at(drawn.x + 16 + 2 * x, drawn.y + 2 * y), black);  // a blank cell
    }
  }
  // One pixel beyond each of the four edges, to catch a panel drawn too far.
  EXPECT_EQ(at(drawn.x - 1, drawn.y), kUntouched);
  EXPECT_EQ(at(drawn.x + drawn.width, drawn.y), kUntouched);
  EXPECT_EQ(at(drawn.x, drawn.y - 1), kUntouched);
  EXPECT_EQ(at(drawn.x, drawn.y + drawn.height), kUntouched);

  // A panel wider than a small canvas is cut at its edges.
  TextPanel wide{60, 3, std::vector<PanelCell>(180, {U'█', 15})};
  std::vector<std::uint32_t> small(320 * 240, kUntouched);
  // The picture is half the game's size, yet the font is not drawn smaller than one pixel to one.
  // Sixty cells would need 480 pixels and are cut to 320; three rows take 48, so the top is at
  // (240 - 48) / 2 = 96.
  const Area cut = DrawPanel(wide, {0, 0, 320, 240}, {small.data(), 320, 240, 320, format});
  EXPECT_EQ(cut, (Area{0, 96, 320, 48}));
  // The first pixel of row 96 belongs to a full block; the one above it must be untouched.
  EXPECT_EQ(small[96 * 320], Packed(kTextColours[15], format));
  EXPECT_EQ(small[95 * 320], kUntouched);
}

TEST(PadCounts, TwoPadsEachOwnAGunAndShareTheQuestions) {
  struct Case {
    int slot;
    bool gunsOwned;
    KeyWait wait;
    int player;
    bool counts;
  };
  // With the guns owned, a pad counts at Aiming and NoMenKey just when its slot is the player's
  // number: pad 2 counts for player 2, not for player 1. At the questions and the farewell either
  // of the two pads counts, whoever the player is. With the guns not owned, pad 1 also aims for
  // player 2.
  const Case cases[] = {
      {1, false, KeyWait::Aiming, 2, true},  // one pad plays both guns
      {1, true, KeyWait::Aiming, 1, true},       {2, true, KeyWait::Aiming, 1, false},
      {1, true, KeyWait::Aiming, 2, false},      {2, true, KeyWait::Aiming, 2, true},
      {1, true, KeyWait::NoMenKey, 2, false},    {2, true, KeyWait::SpeedQuestion, 1, true},
      {1, true, KeyWait::AnotherRound, 2, true}, {2, true, KeyWait::FarewellKey, 1, true},
      {3, true, KeyWait::Aiming, 1, false},  // a third pad plays no gun
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadCounts(c.slot, c.gunsOwned, c.wait, c.player), c.counts)
        << "pad " << c.slot << " at wait " << static_cast<int>(c.wait) << ", player " << c.player;
  }
}

}  // namespace
}  // namespace moonbarr
