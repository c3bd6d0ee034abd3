// What the game needs from a host, and what it hands the host so that the host never reads
// the game's state: at each key wait what is awaited and what a person sees, and each shell
// as it comes down. RunGame puts the machine between them.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "machine/machine.h"
#include "shot/shot.h"

namespace moonbarr {

// A key wait: what the game waits for, whose turn it is, what the last shell did, and the
// figures a person sees on the screen then (a screen reader says them).
struct KeyWaitInfo {
  KeyWait kind = KeyWait::None;
  int player = 1;                   // whose turn: 1 the left gun, 2 the right
  int shells = 0;                   // shells come down inside the battlefield so far
  Impact lastShell = Impact::Miss;  // what the last of them did
  int lastShellDistance = 0;        // and how far from the enemy's gun it came down
  int shotsFired = 0;               // shells fired so far, those that left the field too
  int scenes = 0;                   // battlefields drawn so far: each game's, and each of F1
  int gameNumber = 0;
  bool adjustingAngle = true;  // the panel's selected value: the angle, else the speed
  int wind = 0;                // below 0 to the left
  PerPlayer<int> angle;
  PerPlayer<int> speed;
  PerPlayer<int> men;
  PerPlayer<int> gamesWon;
  PerPlayer<int> casualties;      // in the series, the game in progress not yet counted
  PerPlayer<int> gameCasualties;  // in the game in progress or just ended
  // At the farewell, the final rating as it shows: the percentage of games won, the casualty
  // rate per game (its text: "11.3") and the overall rating.
  PerPlayer<int> percentWon;
  PerPlayer<std::string> casualtyRate;
  PerPlayer<int> overallRating;
  // The whole game as it stands, for the computer opponent, who sees what a player sees and
  // foresees a shell with the game's own flight: valid until the wait is answered.
  const GameState* game = nullptr;
};

// The game's key wait as it stands.
KeyWaitInfo DescribeKeyWait(const GameState& s);

class GameHost {
 public:
  virtual ~GameHost() = default;
  // The game's clock and sleep, as the machine's Host has them.
  virtual std::int64_t Now() = 0;
  virtual void SleepUntil(std::int64_t deadline) = 0;
  // Returns once the machine's keyboard buffer holds a key press; called with it empty.
  virtual void WaitForKey(const KeyWaitInfo& wait) = 0;
  // A shell came down inside the battlefield; called before the game goes on.
  virtual void ShellLanded(Impact impact) { static_cast<void>(impact); }
  // The machine of the run: the host may fill its keyboard and show its screen from now
  // until MachineStopped; events that come before are the host's to drop.
  virtual void MachineStarted(const MachineView& machine) { static_cast<void>(machine); }
  virtual void MachineStopped() {}
};

}  // namespace moonbarr
