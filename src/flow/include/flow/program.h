// The main routine: start-up, the series of games, game starts and turns.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// The whole program, from start-up to the farewell; returns when the program ends.
void RunProgram();
// A new battlefield for the game to come (also after a scene reset).
void StartGame();

}  // namespace moonbarr
