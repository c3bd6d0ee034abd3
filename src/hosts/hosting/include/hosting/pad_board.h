// What every host's gamepads share: each pad plugged in takes the first free slot (1, 2...),
// a control that goes down is pressed, and a held direction repeats as a held key does. The
// host looks at its pads its own way (SDL's events, the browser's Gamepad API) and hands over
// what each holds; the board says what was pressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/pad_mapping.h"

namespace moonbarr {

// The controls a pad holds: bit n for the PadControl of value n.
using PadControls = std::uint32_t;
constexpr PadControls ControlBit(PadControl control) {
  return PadControls{1} << static_cast<unsigned>(control);
}

class PadBoard {
 public:
  // A look at now (nanoseconds) at the pad the host knows by id, named name: the controls it
  // holds (the D-pad's directions among them) and its left stick's axes (-32768..32767). A
  // pad looked at for the first time is plugged in.
  void Look(int id, std::string_view name, PadControls held, int stickX, int stickY,
            std::int64_t now, std::vector<PadEvent>& events);
  // The pad is unplugged.
  void Gone(int id, std::vector<PadEvent>& events);
  // The repeats of held directions that are due by now.
  void Repeat(std::int64_t now, std::vector<PadEvent>& events);
  // When the next repeat is due, while a direction is held.
  std::optional<std::int64_t> NextRepeat() const;
  // Lets go of every held direction until it is pressed anew (the menu opened or closed).
  void Release();
  int count() const { return static_cast<int>(pads_.size()); }

 private:
  struct Pad {
    int id = 0;
    int slot = 0;
    std::string name;
    PadControls held = 0;  // the controls held at the last look, the stick's direction among them
    PadControl stick = PadControl::kOther;
    PadControl repeating = PadControl::kOther;
    std::int64_t nextRepeat = 0;
  };

  std::vector<Pad> pads_;
};

}  // namespace moonbarr
