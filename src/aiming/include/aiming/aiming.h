// The wind of a game, the status panel, and the keys of a turn.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// The keys of a turn as keyCode gives them: an extended key's scan code, or the character.
inline constexpr int kRightArrow = 77;
inline constexpr int kLeftArrow = 75;
inline constexpr int kUpArrow = 72;
inline constexpr int kDownArrow = 80;
inline constexpr int kEnter = 13;
inline constexpr int kSpace = 32;
inline constexpr int kF1 = 59;
inline constexpr int kEsc = 27;

// A new wind for the scene: -50..50 mph, never calm.
void ChooseWind();
// The panel's labels, the wind and the key legend; no player values.
void DrawStatusPanel();
// One turn of currentPlayer, up to the moment it is decided.
AimOutcome PlayTurn();

}  // namespace moonbarr
