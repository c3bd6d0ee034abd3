/*
 * Turns an impact into a rumble strength, rising from a near miss to one's own gun; a miss gives
 * nothing.
 */
#include "hosting/rumble.h"

namespace moonbarr {

std::optional<RumbleStrength> RumbleFor(Impact impact) {
  switch (impact) {
    case Impact::NearMiss:
      return RumbleStrength{150, 0.2, 0.4};
    case Impact::Hit:
      return RumbleStrength{400, 0.75, 1};
    case Impact::OwnGun:
      return RumbleStrength{700, 1, 1};
    case Impact::Miss:
      break;
  }
  return std::nullopt;
}

}  // namespace moonbarr
