// How the keys of today's keyboard become the key presses of the PC's keyboard services.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace moonbarr {

struct KeyAction {
  enum class Kind {
    None,              // nothing for the PC (a modifier alone, a held window key)
    Key,               // this key press
    Text,              // the text input event that follows carries the key
    ToggleFullscreen,  // the window's own keys never reach the game
    Screenshot,
  };
  Kind kind = Kind::None;
  KeyPress key;
};

// The meaning of a key-down event.
KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat);

// The key presses of typed text (UTF-8); characters the PC cannot show are dropped.
std::vector<KeyPress> MapText(const std::string& utf8);

}  // namespace moonbarr
