// The start of a run, and the random numbers every part of the game draws.
#pragma once

#include <string_view>

#include "game/game_state.h"

namespace moonbarr {

// The game's own version, which its title screen shows; the program has a version of its own.
inline constexpr std::string_view kGameVersion = "4.5";
// The moon's shadow offset in the first game; it thins the crescent from game to game.
inline constexpr float kFirstMoonShadowOffset = 44;

// Seeds the random numbers, hands the data list to the machine, gives the settings and the
// series their start values and clears the text screen to black.
void StartUp();
// A random whole number from lo to hi inclusive, all equally likely.
Int16 RandomInt(Int16 lo, Int16 hi);

}  // namespace moonbarr
