// The shot: the shell's flight, its landing, the crater, the casualties and the
// accounting at the end of a game.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// The shell in flight; it lives for one shot.
struct ShellState {
  float time = 0;
  double vx = 0;
  float vy = 0;
  float x = 0;
  float y = 0;
  Int16 launchX = 0;
  Int16 launchY = 0;
  Int16 trailColour = 0;
};

// Where a shell is after a step: still in the air, beyond either end of the field (1..1000),
// or on the ground (less than 1 above the column it is over).
enum class Flight { Airborne, LeftField, Landed };

// Fires the shell of currentPlayer and settles where it lands.
ShotOutcome FireShot();
// The shell's launch from the gun of currentPlayer.
ShellState LaunchShell();
// One step of the flight: moves the shell and draws its head, pause and trail.
void MoveShell(ShellState& shell);
// What the shell's last step has brought it to.
Flight StopTest(const ShellState& shell);
// The landing of a shell at 4 <= x <= 996: crater, rings, rumble, casualties, and the end
// of the game when it fell on a gun.
ShotOutcome ResolveImpact(float x, float y);
// Decides the winner, leaves him in currentPlayer and brings the tallies up to date.
void RecordGameEnd();

}  // namespace moonbarr
