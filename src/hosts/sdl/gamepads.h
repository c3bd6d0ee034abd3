// The window host's gamepads, through SDL's game controller API: SDL's events become looks
// at each pad for the shared pad board, which says what was pressed; and the pads rumble
// where they can. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/pad_board.h"
#include "hosting/rumble.h"

namespace moonbarr {

class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's game controllers, which may take a while; the pads already plugged in then
  // arrive as connected. Returns an empty string, or why there are none.
  std::string Open();
  bool open() const { return open_; }
  int count() const { return static_cast<int>(pads_.size()); }

  // What the event did to the pads, at now (nanoseconds), told to the board; false for the
  // events of others.
  bool Handle(const SDL_Event& event, std::int64_t now, PadBoard& board,
              std::vector<PadEvent>& events);

  // Every pad that can rumbles so.
  void Rumble(const RumbleStrength& rumble);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::string name;
    PadControls held = 0;
  };
  Pad* Find(SDL_JoystickID id);
  void Look(const Pad& pad, std::int64_t now, PadBoard& board, std::vector<PadEvent>& events);

  bool open_ = false;
  std::vector<Pad> pads_;
};

}  // namespace moonbarr
