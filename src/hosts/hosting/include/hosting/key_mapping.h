// How the keys of today's keyboards become the key presses of the PC's keyboard services.
// Every host with a keyboard (the window, the browser) describes its key-down events as a
// KeyDown and gets the PC's meaning from MapKeyDown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/pause_menu.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// The keys that mean something to the PC by themselves, whatever they type.
enum class Key : std::uint8_t {
  kOther,  // a key that types a character, a modifier, a lock, or one the PC lacks
  kEnter,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
  kPrintScreen,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
  kKeypadOperator,  // / * - +
};

// One key going down.
struct KeyDown {
  Key key = Key::kOther;
  // Where the key sits, named by what it types on a US keyboard: 'a'..'z', '0'..'9', '-'
  // or '='; 0 for the other keys. With Alt the PC reports the place, not the character.
  char place = 0;
  // What the key types without Shift in the keyboard's layout (0: nothing).
  char32_t character = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // the left Alt; AltGr types characters
  bool numLock = false;
  bool repeat = false;  // held down
};

struct KeyAction {
  enum class Kind {
    None,              // nothing for the PC (a modifier alone, a held window key)
    Key,               // this key press
    Text,              // the key's text, which the host reads from its text event, is the key
    ToggleFullscreen,  // the host's own keys never reach the game
    Screenshot,
    Menu,  // the pause menu (F12 alone)
  };
  Kind kind = Kind::None;
  KeyPress key;
};

// The meaning of a key going down.
KeyAction MapKeyDown(const KeyDown& down);

// The pause menu's meaning of a key going down, if it has one: the arrows (and the
// keypad's) move, Enter and the space bar choose, Esc and Backspace go back.
std::optional<MenuKey> MapMenuKey(const KeyDown& down);

// The key presses of typed text (UTF-8); characters the PC cannot show are dropped.
std::vector<KeyPress> MapText(const std::string& utf8);

}  // namespace moonbarr
