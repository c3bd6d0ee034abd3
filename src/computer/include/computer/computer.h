// The computer opponent: it plays a gun (or both) by typing keys at the game's key waits,
// as a person at the keyboard would. It sees what a player sees (the terrain, the guns, the
// wind on the panel, its own angle and speed, where its own shells came down in this scene)
// and foresees a shell with the game's own flight. Its random numbers are its own.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "flow/game_host.h"
#include "game/game_state.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// The computer's skill at each gun: 1 (a beginner) to 3, or 0 where a person plays.
using ComputerLevels = PerPlayer<int>;
inline ComputerLevels LevelsOf(int left, int right) {
  ComputerLevels levels;
  levels[1] = left;
  levels[2] = right;
  return levels;
}

inline constexpr int kDefaultLevel = 2;

// A landing closer than this in x to the shooter's own gun is never aimed for.
inline constexpr double kOwnGunSurroundings = 30;

struct Aim {
  Int16 angle = 0;
  Int16 speed = 0;
  bool operator==(const Aim&) const = default;
};

// A key the computer types, and how long a person would take to type it.
struct ComputerKey {
  KeyPress key;
  std::int64_t thinkNs = 0;
};

class Computer {
 public:
  Computer(ComputerLevels levels, std::uint32_t seriesSeed);

  // Whether the computer answers the key wait: the aiming of its own guns, and with both
  // guns its own, "Another round?" and a lost game's "Press any key".
  bool Answers(const KeyWaitInfo& wait) const;
  // Whether it plays the gun (1 the left, 2 the right).
  bool Plays(int player) const { return gunners_[player].level > 0; }
  // Its key at the wait the game is at, seeing the game as a player sees it; only when it
  // answers. Chooses the aim at the first key of a turn.
  ComputerKey NextKey(const GameState& s);

  // The aim of the shooter's turn: chosen at the first call in a turn, the same after.
  Aim PlanShot(const GameState& s, int shooter);
  // The shooter fires the planned aim: the shell's landing is remembered for later turns.
  void Fire(const GameState& s, int shooter);

 private:
  struct Gunner {
    int level = 0;
    int scene = -1;                  // the scene its memory belongs to
    std::optional<double> lastMiss;  // where its last shell came down, past the enemy's gun
    std::optional<Aim> plan;         // the aim of the turn in progress
    int failedSearches = 0;          // in a row, in this scene
  };
  Gunner& GunnerOf(const GameState& s, int shooter);
  double Uniform();
  double Gaussian();
  // How far past the enemy's gun the gunner aims (below 0 short of it); roomBeyond: how
  // far the battlefield reaches past the gun.
  double ChooseMiss(const Gunner& gunner, double roomBeyond);

  PerPlayer<Gunner> gunners_;
  std::mt19937 random_;
};

}  // namespace moonbarr
