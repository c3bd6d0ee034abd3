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

// The flight without a dot drawn or a tone played: functions of the shot and the state
// alone, so that the flight can be foreseen exactly as it will be fired.

// The shell's launch from the shooter's gun with the given angle and speed.
ShellState LaunchShell(const GameState& s, int shooter, Int16 angle, Int16 speed);
// One step of the flight under the wind.
void StepShell(ShellState& shell, Int16 windSpeed);
// Whether the shell flies on after a step, has left the battlefield or has come down.
Flight StopTest(const ShellState& shell, const GameState& s);
// The whole flight of a shell fired now by the shooter: the shell where it stopped.
struct Landing {
  Flight end = Flight::Airborne;  // LeftField or Landed
  float x = 0;
  float y = 0;
  float time = 0;  // the flight's time when it stopped: 0.3 for every step
};
Landing TraceShot(const GameState& s, int shooter, Int16 angle, Int16 speed);

// Fires the shell of currentPlayer and settles where it lands.
ShotOutcome FireShot();
// One step of the game's own flight: moves the shell and draws its head, pause and trail.
void MoveShell(ShellState& shell);
// The landing of a shell at 4 <= x <= 996: crater, rings, rumble, casualties, and the end
// of the game when it fell on a gun.
ShotOutcome ResolveImpact(float x, float y);
// Decides the winner, leaves him in currentPlayer and brings the tallies up to date.
void RecordGameEnd();

// What the last shell to come down inside the battlefield did (state.impacts counts them),
// judged by its distances from the guns: known from the moment it lands.
enum class Impact { Miss, NearMiss, Hit, OwnGun };
Impact LastImpact(const GameState& s);

}  // namespace moonbarr
