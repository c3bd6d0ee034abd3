#include "web/page_pads.h"

#include <algorithm>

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
constexpr int kFirstDpad = 12;

bool IsDirection(PadControl control) {
  return control == PadControl::kUp || control == PadControl::kDown ||
         control == PadControl::kLeft || control == PadControl::kRight;
}

// Whether the D-pad holds the direction.
bool DpadHolds(int buttons, PadControl direction) {
  for (int bit = kFirstDpad; bit < kFirstDpad + 4; ++bit) {
    if (kButtons[bit] == direction) return (buttons >> bit & 1) != 0;
  }
  return false;
}

// The browser names a pad by its model and then, in brackets, by its ids and layout.
std::string PadName(std::string_view id) {
  const std::string_view name = id.substr(0, id.find(" ("));
  return name.empty() ? "a gamepad" : std::string(name);
}

}  // namespace

PagePads::Pad& PagePads::Find(int index, std::string_view id, std::vector<PadEvent>& events) {
  const auto found = std::find_if(pads_.begin(), pads_.end(),
                                  [index](const Pad& pad) { return pad.index == index; });
  if (found != pads_.end()) return *found;
  int slot = 1;
  while (std::any_of(pads_.begin(), pads_.end(),
                     [slot](const Pad& pad) { return pad.slot == slot; })) {
    ++slot;
  }
  Pad pad;
  pad.index = index;
  pad.slot = slot;
  pad.name = PadName(id);
  events.push_back({PadEvent::Kind::kConnected, slot, PadControl::kOther, pad.name});
  pads_.push_back(std::move(pad));
  return pads_.back();
}

void PagePads::Look(int index, std::string_view id, int buttons, int x, int y, std::int64_t now,
                    std::vector<PadEvent>& events) {
  if (buttons < 0) {
    const auto found = std::find_if(pads_.begin(), pads_.end(),
                                    [index](const Pad& pad) { return pad.index == index; });
    if (found == pads_.end()) return;
    events.push_back({PadEvent::Kind::kDisconnected, found->slot, PadControl::kOther, found->name});
    pads_.erase(found);
    return;
  }
  Pad& pad = Find(index, id, events);
  const auto press = [&](PadControl control) {
    events.push_back({PadEvent::Kind::kPress, pad.slot, control, {}});
  };
  const int pressed = buttons & ~pad.buttons;
  for (int bit = 0; bit < static_cast<int>(std::size(kButtons)); ++bit) {
    if ((pressed >> bit & 1) != 0 && !IsDirection(kButtons[bit])) press(kButtons[bit]);
  }
  // A direction goes down when the D-pad or the stick first holds it, not when the other
  // joins in; the newest repeats, as long as either holds it.
  const PadControl stick = StickDirection(x, y, pad.stick);
  for (int bit = kFirstDpad; bit < kFirstDpad + 4; ++bit) {
    const PadControl direction = kButtons[bit];
    const bool held = (buttons >> bit & 1) != 0 || stick == direction;
    const bool was = DpadHolds(pad.buttons, direction) || pad.stick == direction;
    if (held && !was) {
      press(direction);
      pad.repeating = direction;
      pad.nextRepeat = now + kPadRepeatDelayNs;
    }
  }
  pad.buttons = buttons;
  pad.stick = stick;
  if (pad.repeating == PadControl::kOther) return;
  if (!DpadHolds(buttons, pad.repeating) && stick != pad.repeating) {
    pad.repeating = PadControl::kOther;
  } else if (pad.nextRepeat <= now) {
    press(pad.repeating);
    // A repeat that comes late is not made up: a held key types at its pace, never in
    // bursts.
    pad.nextRepeat += kPadRepeatIntervalNs;
    if (pad.nextRepeat <= now) pad.nextRepeat = now + kPadRepeatIntervalNs;
  }
}

void PagePads::Release() {
  for (Pad& pad : pads_) pad.repeating = PadControl::kOther;
}

}  // namespace moonbarr
