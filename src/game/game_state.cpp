/*
 * Defines the one global record, which RunProgram resets at each run.
 */
#include "game/game_state.h"

#include "game/forbidden.h"

namespace moonbarr {

GameState state;

}  // namespace moonbarr
