#include "game/game_state.h"

namespace moonbarr {

GameState state;

}  // namespace moonbarr
