#include "gamepads.h"

#include <algorithm>

namespace moonbarr {

namespace {

constexpr PadControl kDirections[4] = {PadControl::kUp, PadControl::kDown, PadControl::kLeft,
                                       PadControl::kRight};

// The D-pad's button of each direction, in the order of kDirections; or -1.
int DpadIndex(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return 0;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return 1;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return 2;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return 3;
    default:
      return -1;
  }
}

PadControl ControlOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadControl::kA;
    case SDL_CONTROLLER_BUTTON_B:
      return PadControl::kB;
    case SDL_CONTROLLER_BUTTON_X:
      return PadControl::kX;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadControl::kY;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadControl::kBack;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadControl::kGuide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadControl::kStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadControl::kLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadControl::kRightShoulder;
    default:
      return PadControl::kOther;
  }
}

struct Shake {
  Uint16 low;   // the large, slow motor
  Uint16 high;  // the small, fast one
  Uint32 ms;
};

}  // namespace

Gamepads::~Gamepads() {
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::string Gamepads::Open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return SDL_GetError();
  open_ = true;
  return "";
}

Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
  const auto found =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  return found == pads_.end() ? nullptr : &*found;
}

bool Gamepads::Held(const Pad& pad, PadControl direction) const {
  for (int i = 0; i < 4; ++i) {
    if (kDirections[i] == direction) return pad.dpad[i] || pad.stick == direction;
  }
  return false;
}

void Gamepads::Directions(Pad& pad, PadControl pressed, std::int64_t now,
                          std::vector<PadEvent>& events) {
  if (pressed != PadControl::kOther) {
    events.push_back({PadEvent::Kind::kPress, pad.slot, pressed, {}});
    pad.repeating = pressed;
    pad.nextRepeat = now + kPadRepeatDelayNs;
  } else if (pad.repeating != PadControl::kOther && !Held(pad, pad.repeating)) {
    pad.repeating = PadControl::kOther;
  }
}

bool Gamepads::Handle(const SDL_Event& event, std::int64_t now, std::vector<PadEvent>& events) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (Find(id)) {
        SDL_GameControllerClose(controller);  // SDL holds one reference for each open
        return true;
      }
      int slot = 1;
      while (std::any_of(pads_.begin(), pads_.end(),
                         [slot](const Pad& pad) { return pad.slot == slot; })) {
        ++slot;
      }
      const char* name = SDL_GameControllerName(controller);
      Pad pad;
      pad.controller = controller;
      pad.id = id;
      pad.slot = slot;
      pad.name = name && *name ? name : "a gamepad";
      pads_.push_back(pad);
      std::sort(pads_.begin(), pads_.end(),
                [](const Pad& a, const Pad& b) { return a.slot < b.slot; });
      events.push_back({PadEvent::Kind::kConnected, slot, PadControl::kOther, pad.name});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto found = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) {
        return pad.id == event.cdevice.which;
      });
      if (found == pads_.end()) return true;
      events.push_back(
          {PadEvent::Kind::kDisconnected, found->slot, PadControl::kOther, found->name});
      SDL_GameControllerClose(found->controller);
      pads_.erase(found);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (!pad) return true;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      if (const int index = DpadIndex(event.cbutton.button); index >= 0) {
        const bool was = Held(*pad, kDirections[index]);
        pad->dpad[index] = down;
        Directions(*pad, down && !was ? kDirections[index] : PadControl::kOther, now, events);
      } else if (down) {
        events.push_back({PadEvent::Kind::kPress, pad->slot, ControlOf(event.cbutton.button), {}});
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(event.caxis.which);
      if (!pad) return true;
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX &&
          event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
        return true;
      }
      const PadControl stick = StickDirection(
          SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX),
          SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY), pad->stick);
      if (stick == pad->stick) return true;
      const bool was = stick != PadControl::kOther && Held(*pad, stick);
      pad->stick = stick;
      Directions(*pad, stick != PadControl::kOther && !was ? stick : PadControl::kOther, now,
                 events);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
      return true;
    default:
      return false;
  }
}

void Gamepads::Repeat(std::int64_t now, std::vector<PadEvent>& events) {
  for (Pad& pad : pads_) {
    if (pad.repeating == PadControl::kOther || pad.nextRepeat > now) continue;
    events.push_back({PadEvent::Kind::kPress, pad.slot, pad.repeating, {}});
    // A repeat that comes late is not made up: a held key types at its pace, never in bursts.
    pad.nextRepeat += kPadRepeatIntervalNs;
    if (pad.nextRepeat <= now) pad.nextRepeat = now + kPadRepeatIntervalNs;
  }
}

std::optional<std::int64_t> Gamepads::NextRepeat() const {
  std::optional<std::int64_t> next;
  for (const Pad& pad : pads_) {
    if (pad.repeating != PadControl::kOther && (!next || pad.nextRepeat < *next)) {
      next = pad.nextRepeat;
    }
  }
  return next;
}

void Gamepads::Release() {
  for (Pad& pad : pads_) pad.repeating = PadControl::kOther;
}

void Gamepads::Rumble(Impact impact) {
  Shake shake{};
  switch (impact) {
    case Impact::Miss:
      return;
    case Impact::NearMiss:
      shake = {0x3000, 0x6000, 150};
      break;
    case Impact::Hit:
      shake = {0xC000, 0xFFFF, 400};
      break;
    case Impact::OwnGun:
      shake = {0xFFFF, 0xFFFF, 700};
      break;
  }
  for (const Pad& pad : pads_) {
    // A pad without motors says so, and is left alone.
    SDL_GameControllerRumble(pad.controller, shake.low, shake.high, shake.ms);
  }
}

}  // namespace moonbarr
