// The page's gamepads, as the browser's Gamepad API shows them: the page looks at each pad
// every few milliseconds while one is connected and hands over what it holds; the pad board
// says what was pressed, as for the window's gamepads.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hosting/pad_board.h"

namespace moonbarr {

// A look, at now (nanoseconds), at the pad the browser numbers index: its id (Gamepad.id),
// the buttons held in the browser's standard layout (bit n: Gamepad.buttons[n]) and its left
// stick's axes (-32768..32767); with buttons below 0 the pad is gone. Held directions'
// repeats that are due come with it.
void LookAtBrowserPad(PadBoard& board, int index, std::string_view id, int buttons, int x, int y,
                      std::int64_t now, std::vector<PadEvent>& events);

}  // namespace moonbarr
