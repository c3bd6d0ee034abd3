// The main routine: start-up, the series of games, game starts and turns.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// The whole program, from start-up to the farewell; ends by ending the program.
void RunProgram();
// Seeds the random numbers, gives the settings and the series their start values and
// clears the text screen to black.
void StartUp();
// A new battlefield for the game to come (also after a scene reset).
void StartGame();
// A random whole number from lo to hi inclusive, all equally likely.
Int16 RandomInt(Int16 lo, Int16 hi);

}  // namespace moonbarr
