#include "hosting/pause_menu.h"

#include <algorithm>
#include <string_view>

namespace moonbarr {

namespace {

// The colours, as the game's own screens use them: a frame like the final rating's, a
// yellow heading, light cyan names, light green values.
constexpr std::uint8_t kFrameColour = 13;
constexpr std::uint8_t kHeadingColour = 14;
constexpr std::uint8_t kNameColour = 11;
constexpr std::uint8_t kChosenColour = 14;
constexpr std::uint8_t kValueColour = 10;
constexpr std::uint8_t kFixedColour = 8;
constexpr std::uint8_t kHintColour = 6;
constexpr std::uint8_t kNoteColour = 12;

// Characters of code page 437.
constexpr char kPointer = '\x10';  // a solid triangle pointing right
constexpr char kFull = '\xDB';     // a full block
constexpr char kShade = '\xB0';    // a light shade
constexpr std::string_view kUpDown = "\x18\x19";
constexpr std::string_view kLeftRight = "\x1B\x1A";

enum Item {
  kResume,
  kOpponent,
  kLevel,
  kSound,
  kVolume,
  kFullscreen,
  kIntegerScale,
  kRumble,
  kControls,
  kScreenshot,
  kQuit,
  kItems,
};

constexpr std::string_view kNames[kItems] = {
    "Resume",
    "Opponent",
    "Computer's level",
    "Sound",
    "Volume",
    "Fullscreen",
    "Whole-number scaling",
    "Gamepad rumble",
    "Controls",
    "Screenshot",
    "Quit",
};

// Where the items and the answers to the question whether to quit stand on their panels.
constexpr int kFirstItemRow = 3;
constexpr int kNoRow = 3;
constexpr int kYesRow = 4;

constexpr std::string_view kOpponents[] = {"none", "left", "right", "both"};
constexpr int kVolumeStep = 10;

// What each control does, on the keyboard and on a gamepad.
constexpr std::string_view kControlRows[][3] = {
    {"Angle or speed", "\x1B \x1A", "D-pad, left stick"},
    {"Angle or speed: switch", "\x18 \x19", "D-pad, left stick"},
    {"Fire", "Enter, space", "A"},
    {"A new battlefield", "F1", "Y"},
    {"End the series", "Esc", "Back"},
    {"Game speed", "1 to 9", "A; shoulders change it"},
    {"Another round?", "y, n", "A, B"},
    {"Press any key", "any key", "any button"},
    {"This menu", "F12", "Start, Guide"},
    {"Fullscreen", "F11, Alt+Enter", ""},
    {"Screenshot", "Print Screen", ""},
};

// Writes text cells on a framed panel, as the game's boxes are drawn: a double frame around
// a cleared inside.
class Cells {
 public:
  Cells(int columns, int rows) {
    panel_.columns = columns;
    panel_.rows = rows;
    panel_.cells.assign(static_cast<std::size_t>(columns) * rows, TextCell{' ', kFrameColour});
    const auto line = [&](int row, char left, char middle, char right) {
      Put(row, 0, std::string(1, left), kFrameColour);
      Put(row, 1, std::string(static_cast<std::size_t>(columns - 2), middle), kFrameColour);
      Put(row, columns - 1, std::string(1, right), kFrameColour);
    };
    line(0, '\xC9', '\xCD', '\xBB');
    for (int row = 1; row < rows - 1; ++row) line(row, '\xBA', ' ', '\xBA');
    line(rows - 1, '\xC8', '\xCD', '\xBC');
  }
  // Text from this cell on, cut at the frame.
  void Put(int row, int column, std::string_view text, std::uint8_t colour) {
    for (const char c : text) {
      if (column >= panel_.columns) break;
      TextCell& cell = panel_.cells[static_cast<std::size_t>(row) * panel_.columns + column++];
      cell = {static_cast<std::uint8_t>(c), colour};
    }
  }
  void Centred(int row, std::string_view text, std::uint8_t colour) {
    Put(row, (panel_.columns - static_cast<int>(text.size())) / 2, text, colour);
  }
  void Tappable(int row) { panel_.tapRows.push_back(row); }
  TextPanel panel() && { return std::move(panel_); }

 private:
  TextPanel panel_;
};

std::string OnOff(bool on) {
  return on ? "on" : "off";
}

std::string OpponentText(const std::string& computer) {
  if (computer == "left") return "the computer, left gun";
  if (computer == "right") return "the computer, right gun";
  if (computer == "both") return "the computer, both guns";
  return "two players";
}

std::string LevelText(int level) {
  if (level == 1) return "1, a beginner";
  if (level == 3) return "3, the best";
  return std::to_string(level);
}

std::string VolumeText(int volume) {
  const int full = (volume + kVolumeStep / 2) / kVolumeStep;
  return std::string(static_cast<std::size_t>(full), kFull) +
         std::string(static_cast<std::size_t>(100 / kVolumeStep - full), kShade) + " " +
         std::to_string(volume);
}

}  // namespace

PauseMenu::PauseMenu(const Settings& settings, std::string fixedOpponent)
    : settings_(settings), fixedOpponent_(std::move(fixedOpponent)) {}

MenuCommand PauseMenu::Change(int item, int step, bool wrap) {
  const auto changed = [](Setting setting) {
    return MenuCommand{MenuCommand::Kind::kChanged, setting};
  };
  switch (item) {
    case kOpponent: {
      if (!fixedOpponent_.empty()) {
        note_ = fixedOpponent_;
        return {};
      }
      const int count = static_cast<int>(std::size(kOpponents));
      const int now = static_cast<int>(
          std::find(std::begin(kOpponents), std::end(kOpponents), settings_.computer) -
          std::begin(kOpponents));
      const int next = now + step;
      if (!wrap && (next < 0 || next >= count)) return {};
      settings_.computer = kOpponents[(next + count) % count];
      return changed(Setting::kComputer);
    }
    case kLevel: {
      const int next = settings_.level + step;
      if (!wrap && (next < 1 || next > 3)) return {};
      settings_.level = (next + 2) % 3 + 1;
      return changed(Setting::kLevel);
    }
    case kVolume: {
      // From a volume between the steps, a step goes to the next one.
      int next = step > 0 ? (settings_.volume / kVolumeStep + 1) * kVolumeStep
                          : ((settings_.volume + kVolumeStep - 1) / kVolumeStep - 1) * kVolumeStep;
      if (next < 0 || next > 100) {
        if (!wrap) return {};
        next = next < 0 ? 100 : 0;
      }
      settings_.volume = next;
      return changed(Setting::kVolume);
    }
    case kSound:
      settings_.sound = !settings_.sound;
      return changed(Setting::kSound);
    case kFullscreen:
      settings_.fullscreen = !settings_.fullscreen;
      return changed(Setting::kFullscreen);
    case kIntegerScale:
      settings_.integerScale = !settings_.integerScale;
      return changed(Setting::kIntegerScale);
    case kRumble:
      settings_.rumble = !settings_.rumble;
      return changed(Setting::kRumble);
    default:
      return {};
  }
}

std::optional<MenuKey> PadMenuKey(PadControl control) {
  switch (control) {
    case PadControl::kUp:
      return MenuKey::kUp;
    case PadControl::kDown:
      return MenuKey::kDown;
    case PadControl::kLeft:
      return MenuKey::kLeft;
    case PadControl::kRight:
      return MenuKey::kRight;
    case PadControl::kA:
      return MenuKey::kChoose;
    case PadControl::kB:
    case PadControl::kBack:
      return MenuKey::kBack;
    case PadControl::kStart:
    case PadControl::kGuide:
      return MenuKey::kClose;
    default:
      return std::nullopt;
  }
}

MenuCommand PauseMenu::Press(MenuKey key) {
  note_.clear();
  if (key == MenuKey::kClose) return {MenuCommand::Kind::kClose};
  switch (page_) {
    case Page::kControls:
      if (key == MenuKey::kChoose || key == MenuKey::kBack) page_ = Page::kMain;
      return {};
    case Page::kQuit:
      if (key == MenuKey::kChoose && quitYes_) return {MenuCommand::Kind::kQuit};
      if (key == MenuKey::kChoose || key == MenuKey::kBack) {
        page_ = Page::kMain;
      } else {
        quitYes_ = !quitYes_;
      }
      return {};
    case Page::kMain:
      break;
  }
  switch (key) {
    case MenuKey::kUp:
      selected_ = (selected_ + kItems - 1) % kItems;
      return {};
    case MenuKey::kDown:
      selected_ = (selected_ + 1) % kItems;
      return {};
    case MenuKey::kLeft:
    case MenuKey::kRight:
      return Change(selected_, key == MenuKey::kLeft ? -1 : 1, false);
    case MenuKey::kBack:
      return {MenuCommand::Kind::kClose};
    case MenuKey::kChoose:
      break;
    case MenuKey::kClose:
      return {MenuCommand::Kind::kClose};
  }
  switch (selected_) {
    case kResume:
      return {MenuCommand::Kind::kClose};
    case kControls:
      page_ = Page::kControls;
      return {};
    case kScreenshot:
      return {MenuCommand::Kind::kScreenshot};
    case kQuit:
      page_ = Page::kQuit;
      quitYes_ = false;
      return {};
    default:
      return Change(selected_, 1, true);
  }
}

MenuCommand PauseMenu::Tap(int row) {
  switch (page_) {
    case Page::kMain:
      if (row < kFirstItemRow || row >= kFirstItemRow + kItems) return {};
      selected_ = row - kFirstItemRow;
      break;
    case Page::kQuit:
      if (row != kNoRow && row != kYesRow) return {};
      quitYes_ = row == kYesRow;
      break;
    case Page::kControls:
      break;
  }
  return Press(MenuKey::kChoose);
}

TextPanel PauseMenu::MainPanel() const {
  constexpr int kValueColumn = 27;
  Cells cells(54, 18);
  cells.Centred(1, "Moonbarr: the game stands still", kHeadingColour);
  for (int item = 0; item < kItems; ++item) {
    const int row = kFirstItemRow + item;
    cells.Tappable(row);
    const bool chosen = item == selected_;
    if (chosen) cells.Put(row, 2, std::string(1, kPointer), kChosenColour);
    cells.Put(row, 4, kNames[item], chosen ? kChosenColour : kNameColour);
    std::string value;
    switch (item) {
      case kOpponent:
        value = OpponentText(settings_.computer);
        break;
      case kLevel:
        value = LevelText(settings_.level);
        break;
      case kSound:
        value = OnOff(settings_.sound);
        break;
      case kVolume:
        value = VolumeText(settings_.volume);
        break;
      case kFullscreen:
        value = OnOff(settings_.fullscreen);
        break;
      case kIntegerScale:
        value = OnOff(settings_.integerScale);
        break;
      case kRumble:
        value = OnOff(settings_.rumble);
        break;
      default:
        break;
    }
    const bool fixed = item == kOpponent && !fixedOpponent_.empty();
    cells.Put(row, kValueColumn, value, fixed ? kFixedColour : kValueColour);
  }
  cells.Put(15, 2,
            std::string(kUpDown) + " choose  " + std::string(kLeftRight) +
                " change  Enter: do  Esc: resume",
            kHintColour);
  std::string note = note_;
  if (note.empty() && selected_ == kOpponent) note = fixedOpponent_;
  cells.Put(16, 2, note.substr(0, 50), kNoteColour);
  return std::move(cells).panel();
}

TextPanel PauseMenu::Panel() const {
  switch (page_) {
    case Page::kMain:
      return MainPanel();
    case Page::kControls: {
      Cells cells(70, 19);
      cells.Put(1, 2, "Controls", kHeadingColour);
      cells.Put(1, 28, "Keyboard", kHeadingColour);
      cells.Put(1, 45, "Gamepad", kHeadingColour);
      int row = 3;
      for (const auto& control : kControlRows) {
        cells.Put(row, 2, control[0], kNameColour);
        cells.Put(row, 28, control[1], kValueColour);
        cells.Put(row, 45, control[2], kValueColour);
        ++row;
      }
      cells.Put(15, 2, "Two gamepads: the first plays the left gun, the second the right.",
                kNameColour);
      cells.Put(17, 2, "Enter or Esc: back", kHintColour);
      for (int row = 1; row < 18; ++row) cells.Tappable(row);
      return std::move(cells).panel();
    }
    case Page::kQuit: {
      Cells cells(30, 7);
      cells.Centred(1, "Quit Moonbarr?", kHeadingColour);
      cells.Put(quitYes_ ? kYesRow : kNoRow, 6, std::string(1, kPointer), kChosenColour);
      cells.Put(kNoRow, 8, "No, go back", quitYes_ ? kNameColour : kChosenColour);
      cells.Put(kYesRow, 8, "Yes, quit", quitYes_ ? kChosenColour : kNameColour);
      cells.Tappable(kNoRow);
      cells.Tappable(kYesRow);
      return std::move(cells).panel();
    }
  }
  return {};
}

}  // namespace moonbarr
