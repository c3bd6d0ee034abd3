#include <cmath>

#include "machine/graphics_services.h"
#include "machine/text_services.h"
#include "shot/shot.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

constexpr Int16 kMenLostPerShot = 10;
constexpr float kTimeStep = 0.3F;
constexpr int kHeadColour = 62;

void PassTurn() {
  state.currentPlayer = ToInteger(3 - state.currentPlayer);
}

}  // namespace

ShellState LaunchShell() {
  const int p = state.currentPlayer;
  const int fromVertical = p == 1 ? 90 - state.gunAngle[p] : state.gunAngle[p] - 90;
  ShellState shell;
  shell.vx = state.gunSpeed[p] * std::sin(state.degToRad * fromVertical) / 10;
  shell.vy = static_cast<float>(state.gunSpeed[p] * std::cos(state.degToRad * fromVertical) / 10);
  shell.time = 0;
  shell.launchX = state.gunX[p];
  shell.launchY = state.plateauHeight[p];
  shell.trailColour = ToInteger(3 + p);
  return shell;
}

void MoveShell(ShellState& shell) {
  shell.time = static_cast<float>(static_cast<double>(shell.time) + kTimeStep);
  shell.vx = shell.vx + (state.windSpeed + shell.vx) / 1500;
  const double t = shell.time;
  shell.x = static_cast<float>(shell.launchX + t * (state.windSpeed / 50.0 + shell.vx));
  shell.y = static_cast<float>(shell.launchY + t * (static_cast<double>(shell.vy) - t / 2.5));
  SetPoint(shell.x, shell.y, kHeadColour);
  IdleLoop(state.flightDelay + 1);
  SetPoint(shell.x, shell.y, shell.trailColour);
}

Flight StopTest(const ShellState& shell) {
  if (shell.x < 1 || shell.x > kWorldWidth) return Flight::LeftField;
  const Int16 column = ToInteger(shell.x);
  if (static_cast<double>(shell.y) - state.terrainHeight[column] < 1) return Flight::Landed;
  return Flight::Airborne;
}

ShotOutcome FireShot() {
  FiringTune();
  const int shooter = state.currentPlayer;
  state.menLeft[shooter] = ToInteger(state.menLeft[shooter] - kMenLostPerShot);
  if (state.menLeft[shooter] < 0) state.menLeft[shooter] = 0;
  ShellState shell = LaunchShell();
  Flight flight = Flight::Airborne;
  while (flight == Flight::Airborne) {
    MoveShell(shell);
    flight = StopTest(shell);
  }
  if (flight == Flight::LeftField) {
    MissTune();
    PassTurn();
    return ShotOutcome::NextTurn;
  }
  if (shell.x < 4 || shell.x > 996) {
    Beep();
    PassTurn();
    return ShotOutcome::NextTurn;
  }
  return ResolveImpact(shell.x, shell.y);
}

}  // namespace moonbarr
