// SDL's key-down events, described for the hosts' shared key mapping.
#pragma once

#include <SDL.h>

#include <optional>

#include "hosting/key_mapping.h"
#include "hosting/pause_menu.h"

namespace moonbarr {

// The key-down event as the shared mapping describes keys.
KeyDown DescribeKeyDown(const SDL_Keysym& keysym, bool repeat);

// The meaning of a key-down event. F12 alone opens and closes the window's pause menu; with
// Shift, Ctrl or Alt it is the PC's key.
KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat);

// The pause menu's meaning of a key-down event, if it has one: the arrows (and the keypad's)
// move, Enter and the space bar choose, Esc and Backspace go back.
std::optional<MenuKey> MapMenuKey(const SDL_Keysym& keysym);

}  // namespace moonbarr
