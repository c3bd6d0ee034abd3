// The pause menu that F12 or a gamepad's Start opens over the picture while the game's clock
// stands still: what it shows, as a framed panel of text cells in the game's font and
// colours, and what its keys do. Plain C++: the host draws the panel over the window's
// picture (never on the machine's screen) and acts on the commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/pad_mapping.h"
#include "hosting/settings.h"
#include "hosting/text_panel.h"

namespace moonbarr {

enum class MenuKey { kUp, kDown, kLeft, kRight, kChoose, kBack, kClose };

// What a gamepad's control does in the open menu: the D-pad moves, A chooses, B and Back go
// back, Start and Guide close it; nothing for the other controls.
std::optional<MenuKey> PadMenuKey(PadControl control);

struct MenuCommand {
  enum class Kind {
    kNone,
    kClose,
    kChanged,  // the setting named changed in the menu's settings
    kScreenshot,
    kQuit,  // asked and confirmed
  };
  Kind kind = Kind::kNone;
  Setting setting = Setting::kSound;
  bool operator==(const MenuCommand&) const = default;
};

class PauseMenu {
 public:
  // Shows and changes these settings, each setting's item as its entry says. fixedOpponent,
  // when not empty, says why the opponent (the computer's guns and level) cannot change in
  // this run.
  PauseMenu(const Settings& settings, std::string fixedOpponent);

  MenuCommand Press(MenuKey key);
  // A tap (or a click) on a row of the panel's cells: on an item, that item chosen as if
  // selected and Enter pressed; on the question whether to quit, its answer; on the controls,
  // back. A row that is none of these does nothing (the panel's tapRows name them).
  MenuCommand Tap(int row);
  const Settings& settings() const { return settings_; }
  // The settings changed outside the menu (F11 toggled fullscreen).
  void Update(const Settings& settings) { settings_ = settings; }
  // A line at the menu's foot until the next key: what the last choice did.
  void SetNote(std::string note) { note_ = std::move(note); }

  TextPanel Panel() const;

 private:
  enum class Page { kMain, kControls, kQuit };
  MenuCommand Change(int item, int step, bool wrap);
  bool Fixed(int item) const;
  TextPanel MainPanel() const;

  Page page_ = Page::kMain;
  int selected_ = 0;
  bool quitYes_ = false;  // on the question whether to quit
  Settings settings_;
  std::string fixedOpponent_;
  std::string note_;
};

}  // namespace moonbarr
