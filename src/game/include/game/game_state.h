// The one record of all game state, read and written directly by every routine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/program_exit.h"

namespace moonbarr {

using Int16 = std::int16_t;

// An array whose elements are numbered First..Last, as the game counts them.
template <typename T, int First, int Last>
class NumberedArray {
 public:
  T& operator[](int i) { return items_[Slot(i)]; }
  const T& operator[](int i) const { return items_[Slot(i)]; }

 private:
  static std::size_t Slot(int i) {
    if (i < First || i > Last) Fatal("subscript " + std::to_string(i) + " out of range");
    return static_cast<std::size_t>(i - First);
  }
  std::array<T, Last - First + 1> items_{};
};

// Indexed by player: 1 is the left player, 2 the right; the other player of p is 3 - p.
template <typename T>
using PerPlayer = NumberedArray<T, 1, 2>;

inline constexpr int kWorldWidth = 1000;

enum class AimOutcome { Fire, ResetScene, Quit, OutOfMen };
// What the program waits for at a key wait. Nothing on the screen depends on it; it lets a
// player other than the person at the keyboard know when to answer and with what.
enum class KeyWait {
  None,           // no key wait yet
  StartKey,       // "Press any key..." on the title screen, the speed given on the command line
  SpeedQuestion,  // the digit of the game speed
  Aiming,         // the keys of currentPlayer's turn
  NoMenKey,       // "Press any key" after currentPlayer has lost for lack of men
  AnotherRound,   // y or n after the statistics
  FarewellKey,    // "Press any key to return to DOS..."
};
enum class ShotOutcome { NextTurn, GameOver };

struct GameState {
  // Settings, set once at start-up.
  double degToRad = 0;
  Int16 minAngle = 0;
  Int16 maxAngle = 0;
  Int16 minSpeed = 0;
  Int16 maxSpeed = 0;
  PerPlayer<Int16> panelColumn;
  PerPlayer<std::string> gunDrawString;
  std::string burstDrawString;
  std::string programName;
  std::string versionText;

  // Series state, kept across games.
  Int16 currentPlayer = 0;
  Int16 gameNumber = 0;
  PerPlayer<Int16> gamesWon;
  PerPlayer<Int16> totalCasualties;
  float moonShadowOffset = 0;
  int scenesStarted = 0;  // game starts, a scene reset by F1 included
  Int16 actionSpeed = 0;
  Int16 flightDelay = 0;

  // Game state, given its start value at every game start.
  PerPlayer<Int16> menLeft;
  PerPlayer<Int16> gameCasualties;
  PerPlayer<Int16> gunAngle;
  PerPlayer<Int16> gunSpeed;
  NumberedArray<Int16, 1, kWorldWidth> terrainHeight;
  PerPlayer<Int16> plateauHeight;
  PerPlayer<Int16> gunX;
  Int16 windSpeed = 0;
  Int16 windArrowChar = 0;

  // The current scene: the landscape's shape and the moon's place.
  Int16 leftPlateauEnd = 0;
  Int16 rightPlateauStart = 0;
  Int16 highPlateauHeight = 0;
  Int16 lowPlateauHeight = 0;
  Int16 peakX = 0;
  Int16 moonX = 0;
  Int16 moonY = 0;

  // Turn state.
  bool adjustingAngle = false;
  Int16 angleColour = 0;
  Int16 speedColour = 0;
  bool noMenLeft = false;

  // Distances of the last impact from the two guns.
  Int16 enemyGunDistance = 0;
  Int16 ownGunDistance = 0;
  // Shells come down inside the battlefield so far. Nothing on the screen depends on it; it
  // lets a host know of an impact as it happens (a gamepad rumbles).
  int impacts = 0;
  // Shells fired so far, for a host as the impacts are.
  int shotsFired = 0;

  // The key wait the program is at, or was at last.
  KeyWait keyWait = KeyWait::None;

  // The last key read by GetKey.
  std::string keyText;
  Int16 keyCode = 0;
};

extern GameState state;

}  // namespace moonbarr
