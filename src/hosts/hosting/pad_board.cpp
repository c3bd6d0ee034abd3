/*
 * Turns the polled state of gamepads into events: connections, presses and the repeats of a held
 * direction. Look compares a pad's controls with those of its last look and sets a new direction
 * repeating, Repeat sends the presses that have come due, and NextRepeat tells when the earliest
 * one is. They share pads_, which is kept in the order of the slots. The times passed in must all
 * come from one clock.
 */
#include "hosting/pad_board.h"

#include <algorithm>

namespace moonbarr {

namespace {

constexpr PadControl kDirections[] = {PadControl::kUp, PadControl::kDown, PadControl::kLeft,
                                      PadControl::kRight};
constexpr PadControls kDirectionBits = ControlBit(PadControl::kUp) | ControlBit(PadControl::kDown) |
                                       ControlBit(PadControl::kLeft) |
                                       ControlBit(PadControl::kRight);

}  // namespace

void PadBoard::Look(int id, std::string_view name, PadControls held, int stickX, int stickY,
                    std::int64_t now, std::vector<PadEvent>& events) {
  auto found =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  if (found == pads_.end()) {
    // A new pad takes the lowest free slot: with 1 and 3 taken it gets 2. It keeps that slot until
    // Gone.
    int slot = 1;
    while (std::any_of(pads_.begin(), pads_.end(),
                       [slot](const Pad& pad) { return pad.slot == slot; })) {
      ++slot;
    }
    Pad pad;
    pad.id = id;
    pad.slot = slot;
    pad.name = name.empty() ? "a gamepad" : std::string(name);
    events.push_back({PadEvent::Kind::kConnected, slot, PadControl::kOther, pad.name});
    pads_.push_back(std::move(pad));
    std::sort(pads_.begin(), pads_.end(),
              [](const Pad& a, const Pad& b) { return a.slot < b.slot; });
    // The push and the sort may have moved the pads, so the iterator is looked up again.
    found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  }
  Pad& pad = *found;
  pad.stick = StickDirection(stickX, stickY, pad.stick);
  // The stick's direction counts as the D-pad's: a direction goes down when either first
  // holds it, not when the other joins in.
  if (pad.stick != PadControl::kOther) held |= ControlBit(pad.stick);
  // Only what was up at the last look counts as pressed, so a button held through many looks gives
  // one press.
  const PadControls pressed = held & ~pad.held;
  pad.held = held;
  for (unsigned bit = 0; bit < 32; ++bit) {
    const PadControls mask = PadControls{1} << bit;
    if ((pressed & mask) == 0 || (mask & kDirectionBits) != 0) continue;
    events.push_back({PadEvent::Kind::kPress, pad.slot, static_cast<PadControl>(bit), {}});
  }
  // If two directions go down in one look, the later in kDirections is left repeating: of up and
  // right, right.
  for (const PadControl direction : kDirections) {
    if ((pressed & ControlBit(direction)) == 0) continue;
    events.push_back({PadEvent::Kind::kPress, pad.slot, direction, {}});
    // The newest direction repeats, as long as it is held.
    pad.repeating = direction;
    pad.nextRepeat = now + kPadRepeatDelayNs;
  }
  if (pad.repeating != PadControl::kOther && (held & ControlBit(pad.repeating)) == 0) {
    pad.repeating = PadControl::kOther;
  }
}

void PadBoard::Gone(int id, std::vector<PadEvent>& events) {
  const auto found =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  if (found == pads_.end()) return;
  events.push_back({PadEvent::Kind::kDisconnected, found->slot, PadControl::kOther, found->name});
  pads_.erase(found);
}

void PadBoard::Repeat(std::int64_t now, std::vector<PadEvent>& events) {
  for (Pad& pad : pads_) {
    if (pad.repeating == PadControl::kOther || pad.nextRepeat > now) continue;
    events.push_back({PadEvent::Kind::kPress, pad.slot, pad.repeating, {}});
    // A repeat that comes late is not made up: a held key types at its pace, never in bursts.
    pad.nextRepeat += kPadRepeatIntervalNs;
    // With an interval of 100, a repeat due at 1000 but sent at 1250 is next due at 1350, not at
    // 1100.
    if (pad.nextRepeat <= now) pad.nextRepeat = now + kPadRepeatIntervalNs;
  }
}

std::optional<std::int64_t> PadBoard::NextRepeat() const {
  std::optional<std::int64_t> next;
  for (const Pad& pad : pads_) {
    if (pad.repeating != PadControl::kOther && (!next || pad.nextRepeat < *next)) {
      next = pad.nextRepeat;
    }
  }
  return next;
}

// The held controls stay recorded, so a direction that is still down does not repeat again until
// it is let go and pressed anew.
void PadBoard::Release() {
  for (Pad& pad : pads_) pad.repeating = PadControl::kOther;
}

}  // namespace moonbarr
