#include "web/page_pads.h"

#include <string>

namespace moonbarr {

namespace {

// The browser's standard layout: the buttons by their index in Gamepad.buttons (6 and 7
// are the triggers, 10 and 11 the sticks' buttons).
constexpr PadControl kButtons[] = {
    PadControl::kA,
    PadControl::kB,
    PadControl::kX,
    PadControl::kY,
    PadControl::kLeftShoulder,
    PadControl::kRightShoulder,
    PadControl::kOther,
    PadControl::kOther,
    PadControl::kBack,
    PadControl::kStart,
    PadControl::kOther,
    PadControl::kOther,
    PadControl::kUp,
    PadControl::kDown,
    PadControl::kLeft,
    PadControl::kRight,
    PadControl::kGuide,
};

// The browser names a pad by its model and then, in brackets, by its ids and layout.
std::string_view PadName(std::string_view id) {
  return id.substr(0, id.find(" ("));
}

}  // namespace

void LookAtBrowserPad(PadBoard& board, int index, std::string_view id, int buttons, int x, int y,
                      std::int64_t now, std::vector<PadEvent>& events) {
  if (buttons < 0) {
    board.Gone(index, events);
    return;
  }
  PadControls held = 0;
  for (int bit = 0; bit < static_cast<int>(std::size(kButtons)); ++bit) {
    if ((buttons >> bit & 1) != 0) held |= ControlBit(kButtons[bit]);
  }
  board.Look(index, PadName(id), held, x, y, now, events);
  board.Repeat(now, events);
}

}  // namespace moonbarr
