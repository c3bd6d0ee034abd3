/*
 * Computes a shell's path step by step and settles who moves next. LaunchShell sets the starting
 * speeds, then Fly alternates a step with StopTest until the shell lands or leaves the field.
 * TraceShot flies with StepShell alone and FireShot with MoveShell, which calls StepShell before
 * drawing, so both follow the same path.
 */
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

// Steps the shell until a stop test fires; step moves it (and may draw it).
template <typename Step>
Flight Fly(ShellState& shell, const GameState& s, Step step) {
  Flight flight = Flight::Airborne;
  while (flight == Flight::Airborne) {
    // The step comes before the test because LaunchShell leaves x at 0, which StopTest would take
    // for a shell off the field.
    step(shell);
    flight = StopTest(shell, s);
  }
  return flight;
}

void PassTurn() {
  state.currentPlayer = ToInteger(3 - state.currentPlayer);
}

}  // namespace

ShellState LaunchShell(const GameState& s, int shooter, Int16 angle, Int16 speed) {
  // Mirrors the angle for player 2: 75 degrees becomes 15 for player 1 and -15 for player 2, so
  // the sine sends their shells in opposite directions.
  const int fromVertical = shooter == 1 ? 90 - angle : angle - 90;
  ShellState shell;
  shell.vx = speed * std::sin(s.degToRad * fromVertical) / 10;
  shell.vy = static_cast<float>(speed * std::cos(s.degToRad * fromVertical) / 10);
  shell.time = 0;
  shell.launchX = s.gunX[shooter];
  shell.launchY = s.plateauHeight[shooter];
  shell.trailColour = ToInteger(3 + shooter);
  return shell;
}

void StepShell(ShellState& shell, Int16 windSpeed) {
  shell.time = static_cast<float>(static_cast<double>(shell.time) + kTimeStep);
  shell.vx = shell.vx + (windSpeed + shell.vx) / 1500;
  const double t = shell.time;
  shell.x = static_cast<float>(shell.launchX + t * (windSpeed / 50.0 + shell.vx));
  // With vy at 20 the shell peaks 250 above the gun at t = 25 and is level with it again at t =
  // 50.
  shell.y = static_cast<float>(shell.launchY + t * (static_cast<double>(shell.vy) - t / 2.5));
}

Flight StopTest(const ShellState& shell, const GameState& s) {
  // Tested first, as it keeps the column index below within 1 to 1000.
  if (shell.x < 1 || shell.x > kWorldWidth) return Flight::LeftField;
  const Int16 column = ToInteger(shell.x);
  if (static_cast<double>(shell.y) - s.terrainHeight[column] < 1) return Flight::Landed;
  return Flight::Airborne;
}

Landing TraceShot(const GameState& s, int shooter, Int16 angle, Int16 speed) {
  ShellState shell = LaunchShell(s, shooter, angle, speed);
  const Flight end = Fly(shell, s, [&s](ShellState& moving) { StepShell(moving, s.windSpeed); });
  return {end, shell.x, shell.y, shell.time};
}

void MoveShell(ShellState& shell) {
  StepShell(shell, state.windSpeed);
  SetPoint(shell.x, shell.y, kHeadColour);
  IdleLoop(state.flightDelay + 1);
  SetPoint(shell.x, shell.y, shell.trailColour);
}

ShotOutcome FireShot() {
  FiringTune();
  const int shooter = state.currentPlayer;
  state.menLeft[shooter] = ToInteger(state.menLeft[shooter] - kMenLostPerShot);
  if (state.menLeft[shooter] < 0) state.menLeft[shooter] = 0;
  ShellState shell = LaunchShell(state, shooter, state.gunAngle[shooter], state.gunSpeed[shooter]);
  if (Fly(shell, state, MoveShell) == Flight::LeftField) {
    MissTune();
    PassTurn();
    return ShotOutcome::NextTurn;
  }
  // A crater reaches three columns to either side, so a landing nearer the edge digs none and just
  // passes the turn.
  if (shell.x < 4 || shell.x > 996) {
    Beep();
    PassTurn();
    return ShotOutcome::NextTurn;
  }
  return ResolveImpact(shell.x, shell.y);
}

}  // namespace moonbarr
