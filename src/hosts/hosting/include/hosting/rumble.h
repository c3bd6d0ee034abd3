// How the gamepads rumble when a shell comes down: the worse for the player, the longer and
// harder.
#pragma once

#include <optional>

#include "shot/shot.h"

namespace moonbarr {

struct RumbleStrength {
  int ms = 0;
  double low = 0;   // the large, slow motor, 0..1
  double high = 0;  // the small, fast one
  bool operator==(const RumbleStrength&) const = default;
};

// Nothing for a plain miss.
std::optional<RumbleStrength> RumbleFor(Impact impact);

}  // namespace moonbarr
