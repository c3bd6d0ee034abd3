// SDL's key-down events, described for the hosts' shared key mapping.
#pragma once

#include <SDL.h>

#include <optional>

#include "hosting/key_mapping.h"
#include "hosting/pause_menu.h"

namespace moonbarr {

// The key-down event as the shared mapping describes keys.
KeyDown DescribeKeyDown(const SDL_Keysym& keysym, bool repeat);

// The meaning of a key-down event, and the pause menu's, by the shared mapping.
KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat);
std::optional<MenuKey> MapMenuKey(const SDL_Keysym& keysym);

}  // namespace moonbarr
