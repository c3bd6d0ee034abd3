// The window host's gamepads, through SDL's game controller API: each pad plugged in takes
// the first free slot (1, 2...), its buttons and directions become presses of its controls,
// held directions repeat, and it rumbles where it can. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/pad_mapping.h"
#include "shot/shot.h"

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

  // What the event did to the pads, at now (nanoseconds); false for the events of others.
  bool Handle(const SDL_Event& event, std::int64_t now, std::vector<PadEvent>& events);
  // The repeats of the held directions that are due by now.
  void Repeat(std::int64_t now, std::vector<PadEvent>& events);
  // When the next repeat is due, while a direction is held.
  std::optional<std::int64_t> NextRepeat() const;
  // Lets go of every held direction (the menu opened, or closed).
  void Release();

  // Every pad that can rumbles, the more the worse the impact.
  void Rumble(Impact impact);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int slot = 0;
    std::string name;
    bool dpad[4] = {};  // up, down, left, right
    PadControl stick = PadControl::kOther;
    PadControl repeating = PadControl::kOther;
    std::int64_t nextRepeat = 0;
  };
  Pad* Find(SDL_JoystickID id);
  // The directions the D-pad or the stick hold changed: a new one is pressed and repeats.
  void Directions(Pad& pad, PadControl pressed, std::int64_t now, std::vector<PadEvent>& events);
  bool Held(const Pad& pad, PadControl direction) const;

  bool open_ = false;
  std::vector<Pad> pads_;
};

}  // namespace moonbarr
