// The window host's input: SDL's events become the PC's key presses, and the window's own
// keys and events become requests to the host.
#pragma once

#include <SDL.h>

#include <functional>

#include "machine/keyboard_buffer.h"

namespace moonbarr {

// What an event asks of the host besides the keys it types.
enum class InputRequest {
  None,
  Quit,    // the window was closed, or the program was told to stop
  Redraw,  // the window's picture was lost or its size changed
  ToggleFullscreen,
  Screenshot,
};

class Input {
 public:
  // Hands the key presses of one event to type and says what else the event asks for.
  InputRequest Handle(const SDL_Event& event, const std::function<void(const KeyPress&)>& type);

 private:
  // A key already handled on its key-down also arrives as text, which is then dropped.
  bool swallowText_ = false;
};

}  // namespace moonbarr
