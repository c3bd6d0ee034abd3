/*
 * Holds the pause menu's state and draws it as a text panel. Press and Tap change the page, the
 * selection or a setting and return a command, which the caller carries out; the menu itself
 * closes nothing and applies nothing. Panel draws the current page from the same state, so the
 * caller draws again after each command. The rows come from the settings' table, and their order
 * ties together selected_, the drawn lines and the taps.
 */
#include "hosting/pause_menu.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace moonbarr {

namespace {

constexpr std::string_view kPointer = "▶";  // a solid triangle pointing right
constexpr std::string_view kFull = "█";     // a full block
constexpr std::string_view kShade = "░";    // a light shade
constexpr std::string_view kUpDown = "↑↓";
constexpr std::string_view kLeftRight = "←→";

// A row of the menu's main page: one of the menu's own, or a setting's item.
struct Row {
  enum class Kind { kResume, kSetting, kControls, kScreenshot, kQuit };
  Kind kind;
  std::string_view name;
  // Null for the menu's own rows. Change and Fixed rely on this to tell them from settings.
  const SettingEntry* setting = nullptr;
};

// Resume, the settings' items by their groups, then the controls, a screenshot and Quit.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> built;
    for (const SettingEntry& entry : SettingEntries()) {
      if (!entry.menu.name.empty()) built.push_back({Row::Kind::kSetting, entry.menu.name, &entry});
    }
    // The sort reads each row's setting, so it has to run before the rows without one are added.
    // Being stable, it keeps the table's order within a group.
    std::stable_sort(built.begin(), built.end(), [](const Row& a, const Row& b) {
      return a.setting->menu.group < b.setting->menu.group;
    });
    built.insert(built.begin(), {Row::Kind::kResume, "Resume"});
    built.push_back({Row::Kind::kControls, "Controls"});
    built.push_back({Row::Kind::kScreenshot, "Screenshot"});
    built.push_back({Row::Kind::kQuit, "Quit"});
    return built;
  }();
  return rows;
}

// Where the items and the answers to the question whether to quit stand on their panels.
constexpr int kFirstItemRow = 3;
constexpr int kNoRow = 3;
constexpr int kYesRow = 4;

int RowCount() {
  return static_cast<int>(Rows().size());
}

// What each control does, on the keyboard and on a gamepad.
constexpr std::string_view kControlRows[][3] = {
    {"Angle or speed", "← →", "D-pad, left stick"},
    {"Angle or speed: switch", "↑ ↓", "D-pad, left stick"},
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

// Writes text cells on a framed panel.
class Cells {
 public:
  Cells(int columns, int rows) : panel_(FramedPanel(columns, rows)) {}
  // UTF-8 text from this cell on, inside the frame with a blank on either side.
  void Put(int row, int column, std::string_view text, std::uint8_t colour) {
    // The width left stops the text before the right frame: on 54 columns, text from column 2 gets
    // 50 cells, which end at column 51.
    PutText(panel_, row, column, panel_.columns - 2 - column, text, colour);
  }
  void Centred(int row, std::string_view text, std::uint8_t colour) {
    // A text of 14 cells on 30 columns starts at column 8. One too wide starts at 2 and loses only
    // its end.
    Put(row, std::max(2, (panel_.columns - TextWidth(text)) / 2), text, colour);
  }
  void Tappable(int row) { panel_.tapRows.push_back(row); }
  // Moves the panel out, so the cells are used up by this call.
  TextPanel panel() && { return std::move(panel_); }

 private:
  TextPanel panel_;
};

// A setting's value as its item shows it: in its words, or as a bar of its steps and its
// number, or as the settings file writes it.
std::string ValueText(const SettingEntry& entry, const Settings& settings) {
  const SettingValue& value = entry.value;
  const SettingMenuItem& item = entry.menu;
  const int place = value.place(settings);
  // The words are counted from the lowest value. A place beyond them falls through to the bar or
  // the written value.
  if (!item.words.empty() && place >= value.low &&
      place - value.low < static_cast<int>(item.words.size())) {
    return std::string(item.words[static_cast<std::size_t>(place - value.low)]);
  }
  if (!item.bar) return value.write(settings);
  const int steps = (value.high - value.low) / item.step;
  // Half a step is added to round to the nearest: from 0 to 100 by 10, a value of 47 fills (47 +
  // 5) / 10 = 5 of the 10 blocks.
  const int full = (place - value.low + item.step / 2) / item.step;
  std::string bar;
  for (int step = 0; step < steps; ++step) bar += step < full ? kFull : kShade;
  return bar + " " + value.write(settings);
}

}  // namespace

PauseMenu::PauseMenu(const Settings& settings, std::string fixedOpponent)
    : settings_(settings), fixedOpponent_(std::move(fixedOpponent)) {}

// An empty fixedOpponent_ means that the opponent may be changed. Otherwise it holds the reason
// why not, which is shown as the note.
bool PauseMenu::Fixed(int item) const {
  const Row& row = Rows()[static_cast<std::size_t>(item)];
  return row.setting && row.setting->effect == SettingEffect::kOpponent && !fixedOpponent_.empty();
}

// Only the sign of step matters, and a value that flips ignores even that. With wrap, going past
// one end lands on the other; without it, the value stays and no command is given.
MenuCommand PauseMenu::Change(int item, int step, bool wrap) {
  const SettingEntry* entry = Rows()[static_cast<std::size_t>(item)].setting;
  if (!entry) return {};
  if (Fixed(item)) {
    note_ = fixedOpponent_;
    return {};
  }
  const SettingValue& value = entry->value;
  const int now = value.place(settings_);
  const int size = entry->menu.step;
  // A switch turns over; from a value between the steps, a step goes to the next one.
  int next = value.flips ? value.low + value.high - now
             : step > 0  ? (now / size + 1) * size
                         : ((now + size - 1) / size - 1) * size;
  if (next < value.low || next > value.high) {
    if (!wrap) return {};
    next = next > value.high ? value.low : value.high;
  }
  value.put(settings_, next);
  return {MenuCommand::Kind::kChanged, entry->setting};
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
  // A note lasts until the next key, whatever that key does.
  note_.clear();
  // Handled ahead of the pages, so this key closes the menu from each of them.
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
        // There are only two answers, so each of the four directions simply moves to the other
        // one.
        quitYes_ = !quitYes_;
      }
      return {};
    case Page::kMain:
      break;
  }
  switch (key) {
    case MenuKey::kUp:
      selected_ = (selected_ + RowCount() - 1) % RowCount();
      return {};
    case MenuKey::kDown:
      selected_ = (selected_ + 1) % RowCount();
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
  switch (Rows()[static_cast<std::size_t>(selected_)].kind) {
    case Row::Kind::kResume:
      return {MenuCommand::Kind::kClose};
    case Row::Kind::kControls:
      page_ = Page::kControls;
      return {};
    case Row::Kind::kScreenshot:
      return {MenuCommand::Kind::kScreenshot};
    case Row::Kind::kQuit:
      page_ = Page::kQuit;
      // The question starts at No, so pressing Enter twice on Quit goes back instead of quitting.
      quitYes_ = false;
      return {};
    case Row::Kind::kSetting:
      break;
  }
  // Choosing only ever steps forward, so it wraps; otherwise a value at its highest could not be
  // changed this way.
  return Change(selected_, 1, true);
}

// A tap moves the selection to the tapped row and then acts as Enter would. Rows that hold no item
// or answer do nothing, except on the controls page, where a tap anywhere goes back.
MenuCommand PauseMenu::Tap(int row) {
  switch (page_) {
    case Page::kMain:
      if (row < kFirstItemRow || row >= kFirstItemRow + RowCount()) return {};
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
  const int items = RowCount();
  // Besides the items there are seven rows: the frame's two, the title, a blank on either side of
  // the items, the hint and the note.
  Cells cells(54, items + 7);
  cells.Centred(1, "Moonbarr: the game stands still", kHeadingColour);
  for (int item = 0; item < items; ++item) {
    const Row& shown = Rows()[static_cast<std::size_t>(item)];
    const int row = kFirstItemRow + item;
    cells.Tappable(row);
    const bool chosen = item == selected_;
    if (chosen) cells.Put(row, 2, kPointer, kChosenColour);
    cells.Put(row, 4, shown.name, chosen ? kChosenColour : kNameColour);
    if (shown.setting) {
      cells.Put(row, kValueColumn, ValueText(*shown.setting, settings_),
                Fixed(item) ? kFixedColour : kValueColour);
    }
  }
  cells.Put(items + 4, 2,
            std::string(kUpDown) + " choose  " + std::string(kLeftRight) +
                " change  Enter: do  Esc: resume",
            kHintColour);
  std::string note = note_;
  // The reason for a fixed opponent shows as soon as its item is selected, unless another note is
  // waiting to be read.
  if (note.empty() && Fixed(selected_)) note = fixedOpponent_;
  cells.Put(items + 5, 2, note, kNoteColour);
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
      // The eleven controls fill rows 3 to 13. The text below stands at a fixed row 15, so a
      // longer table needs it moved and the panel made taller.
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
      cells.Put(quitYes_ ? kYesRow : kNoRow, 6, kPointer, kChosenColour);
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
