// The wind of a game, the status panel, and the keys of a turn.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// A new wind for the scene: -50..50 mph, never calm.
void ChooseWind();
// The panel's labels, the wind and the key legend; no player values.
void DrawStatusPanel();
// One turn of currentPlayer, up to the moment it is decided.
AimOutcome PlayTurn();

}  // namespace moonbarr
