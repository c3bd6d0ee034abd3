// The browser's keyboard events, described for the hosts' shared key mapping.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/key_mapping.h"
#include "hosting/pause_menu.h"

namespace moonbarr {

// A key-down event of the page, with the fields of its KeyboardEvent.
struct BrowserKey {
  std::string code;  // the key's place: "KeyA", "Digit1", "ArrowUp", "Numpad8", "F1"...
  std::string key;   // what it means in the layout: "a", "A", "é", "ArrowUp", "Shift"...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;
  bool numLock = false;
  bool repeat = false;
};

// The key-down event as the shared mapping describes keys.
KeyDown DescribeBrowserKey(const BrowserKey& event);

// What a key-down asks for: the key presses it types (kind Key, the typed text already
// read from the event), the host's own action (F12 alone: the pause menu), or nothing.
struct BrowserKeyAction {
  KeyAction::Kind kind = KeyAction::Kind::None;
  std::vector<KeyPress> keys;
};
BrowserKeyAction MapBrowserKey(const BrowserKey& event);

// What a key-down does in the open pause menu, if anything.
std::optional<MenuKey> MapBrowserMenuKey(const BrowserKey& event);

}  // namespace moonbarr
