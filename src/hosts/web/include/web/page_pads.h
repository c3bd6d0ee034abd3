// The page's gamepads, as the browser's Gamepad API shows them: the page looks at each pad
// every few milliseconds while one is connected and hands over what it holds; this turns
// the looks into presses of the pads' controls, as the window's gamepads give them. Each pad
// takes the first free slot (1, 2...), and held directions repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/pad_mapping.h"

namespace moonbarr {

class PagePads {
 public:
  // A look, at now (nanoseconds), at the pad the browser numbers index: its id
  // (Gamepad.id), the buttons held in the browser's standard layout (bit n:
  // Gamepad.buttons[n]) and its left stick's axes (-32768..32767). With buttons below 0 the
  // pad is gone.
  void Look(int index, std::string_view id, int buttons, int x, int y, std::int64_t now,
            std::vector<PadEvent>& events);
  // Lets go of every held direction (the menu opened, or closed).
  void Release();
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  struct Pad {
    int index = 0;
    int slot = 0;
    std::string name;
    int buttons = 0;
    PadControl stick = PadControl::kOther;
    PadControl repeating = PadControl::kOther;
    std::int64_t nextRepeat = 0;
  };
  Pad& Find(int index, std::string_view id, std::vector<PadEvent>& events);

  std::vector<Pad> pads_;
};

}  // namespace moonbarr
