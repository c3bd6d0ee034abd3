// The start of a run, and the random numbers every part of the game draws.
#pragma once

#include "game/game_state.h"

namespace moonbarr {

// Seeds the random numbers, hands the data list to the machine, gives the settings and the
// series their start values and clears the text screen to black.
void StartUp();
// A random whole number from lo to hi inclusive, all equally likely.
Int16 RandomInt(Int16 lo, Int16 hi);

}  // namespace moonbarr
