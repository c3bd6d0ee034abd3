// SDL's key-down events, described for the hosts' shared key mapping.
#pragma once

#include <SDL.h>

#include "hosting/key_mapping.h"

namespace moonbarr {

// The key-down event as the shared mapping describes keys.
KeyDown DescribeKeyDown(const SDL_Keysym& keysym, bool repeat);

// The meaning of a key-down event.
inline KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat) {
  return MapKeyDown(DescribeKeyDown(keysym, repeat));
}

}  // namespace moonbarr
