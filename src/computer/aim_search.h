// Finding the angle and speed that put a shell on a chosen point, by flying candidate shells
// with the game's own flight over the battlefield as it stands.
#pragma once

#include "computer/computer.h"
#include "shot/shot.h"

namespace moonbarr {

// Which way x runs from the shooter toward the enemy: 1 for the left gun, -1 for the right.
inline int TowardEnemy(int shooter) {
  return shooter == 1 ? 1 : -1;
}

// A candidate shot and where it would come down.
struct AimedShot {
  Aim aim;
  Landing landing;
  double miss = 0;    // distance in x from the point aimed at
  int keys = 0;       // key presses that set it up from the panel's values and fire it
  bool good = false;  // clear of the shooter's gun and about on the target
};

// A shot that comes down clear of the shooter's own gun and within a unit of the target x,
// found among the shots that take few keys from the shooter's angle and speed on the
// panel; when the search finds none in its time, the nearest shot it met. failures: how
// many searches in a row found none on this battlefield; the search then looks elsewhere.
AimedShot FindShot(const GameState& s, int shooter, double targetX, int failures);

// Whether a shell that ends so comes down in the surroundings of the shooter's own gun.
bool NearOwnGun(const GameState& s, int shooter, const Landing& landing);

}  // namespace moonbarr
