#include <cmath>

#include "game/data_list.h"
#include "machine/graphics_services.h"
#include "machine/text_services.h"
#include "shot/shot.h"
#include "ui/ui.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

constexpr int kRingColour = 62;
// A shell closer than these distances to a gun: a near miss or a hit on the enemy's gun, or
// a shell on the shooter's own.
constexpr Int16 kNearMissDistance = 10;
constexpr Int16 kHitDistance = 3;
constexpr Int16 kOwnGunDistance = 5;

// Each column of the crater is found separately, halves going to the even column.
void DigCrater(float x) {
  RestoreData(kCraterProfileLine);
  for (int k = -3; k <= 3; ++k) {
    const Int16 depth = ToInteger(ReadNumber());
    const Int16 column = ToInteger(x + k);
    state.terrainHeight[column] = ToInteger(state.terrainHeight[column] + depth);
  }
}

// Yellow rings flicker at the new ground line; their black outlines stay.
void FlashRings(float x) {
  for (int column = ToInteger(x - 3.0); column <= ToInteger(x + 3.0); ++column) {
    for (int radius = 3; radius >= 1; --radius) {
      Circle(column, state.terrainHeight[column], radius, kRingColour);
      Pause(0.001);
      Circle(column, state.terrainHeight[column], radius, 0);
    }
  }
}

void KillNearMiss(int enemy) {
  const Int16 killed = ToInteger(Floor(state.menLeft[enemy] / (3.0 + state.enemyGunDistance)));
  state.menLeft[enemy] = ToInteger(state.menLeft[enemy] - killed);
  state.gameCasualties[enemy] = ToInteger(state.gameCasualties[enemy] + killed);
  NearMissTune();
}

void DrawBurst(float x, float y) {
  SetPoint(x, y, 0);
  DrawMacro(state.burstDrawString);
  FloodFill(x, static_cast<double>(y) + 3, 14, 6);
}

}  // namespace

ShotOutcome ResolveImpact(float x, float y) {
  const int shooter = state.currentPlayer;
  const int enemy = 3 - shooter;
  // The distances follow from the landing point alone. They are taken first, so that what
  // the shell did is known from the moment it lands.
  state.enemyGunDistance = ToInteger(std::fabs(x - static_cast<double>(state.gunX[enemy])));
  state.ownGunDistance = ToInteger(std::fabs(x - static_cast<double>(state.gunX[shooter])));
  ++state.impacts;
  DigCrater(x);
  FlashRings(x);
  ImpactRumble();
  if (state.enemyGunDistance < kNearMissDistance) KillNearMiss(enemy);
  if (state.enemyGunDistance >= kHitDistance && state.ownGunDistance >= kOwnGunDistance) {
    state.currentPlayer = ToInteger(enemy);
    return ShotOutcome::NextTurn;
  }
  DrawBurst(x, y);
  LastRumble();
  RecordGameEnd();
  return ShotOutcome::GameOver;
}

void RecordGameEnd() {
  if (state.noMenLeft || state.ownGunDistance < kOwnGunDistance) {
    state.currentPlayer = ToInteger(3 - state.currentPlayer);
    state.noMenLeft = false;
  }
  const int winner = state.currentPlayer;
  const int loser = 3 - winner;
  state.gamesWon[winner] = ToInteger(state.gamesWon[winner] + 1);
  state.gameCasualties[loser] = ToInteger(state.gameCasualties[loser] + state.menLeft[loser]);
  state.totalCasualties[winner] =
      ToInteger(state.totalCasualties[winner] + state.gameCasualties[winner]);
  state.totalCasualties[loser] =
      ToInteger(state.totalCasualties[loser] + state.gameCasualties[loser]);
}

Impact LastImpact(const GameState& s) {
  if (s.ownGunDistance < kOwnGunDistance) return Impact::OwnGun;
  if (s.enemyGunDistance < kHitDistance) return Impact::Hit;
  if (s.enemyGunDistance < kNearMissDistance) return Impact::NearMiss;
  return Impact::Miss;
}

}  // namespace moonbarr
