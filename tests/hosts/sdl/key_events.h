// Events as the window would have them from the display, pushed onto SDL's queue.
#pragma once

#include <SDL.h>

namespace moonbarr {

// A key-down event.
inline void PushKey(SDL_Keycode sym, SDL_Scancode scancode) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = scancode;
  key.key.keysym.sym = sym;
  SDL_PushEvent(&key);
}

}  // namespace moonbarr
