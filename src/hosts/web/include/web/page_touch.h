// The page's touch controls: the buttons a key wait takes, each typing the key a keyboard
// would, so that a series played by touch records and replays like any other. The buttons
// are the page's (index.html), named as their data-control.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "hosting/host_effects.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// The controls the person can use at the key wait, in the page's order: the nine speeds at
// the speed question; lower, raise, switch, fire, a new battlefield and the end of the series
// at aiming (in the computer's turn only the last two, which act there); yes and no at
// "Another round?"; continue where any key will do; none while the keys are replayed.
std::vector<std::string_view> TouchControls(KeyWait wait, PersonsKeys keys);

// The key a control types; nothing for a name that is no control.
std::optional<KeyPress> TouchKey(std::string_view control);

}  // namespace moonbarr
