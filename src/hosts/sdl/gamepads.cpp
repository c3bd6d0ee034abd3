/*
 * Keeps a list of the open controllers, each with the set of controls held on it, and turns SDL's
 * controller events into looks for the pad board. Handle finds the event's pad by its instance ID,
 * brings the held set up to date and calls Look, which adds the left stick's position as it is at
 * that moment. Open has to succeed before controllers can be opened; Rumble goes to each pad in
 * the list.
 */
#include "gamepads.h"

#include <algorithm>

namespace moonbarr {

namespace {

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
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadControl::kUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadControl::kDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadControl::kLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadControl::kRight;
    default:
      // The buttons not named above share this one control, so the held set cannot tell them
      // apart.
      return PadControl::kOther;
  }
}

Uint16 Motor(double strength) {
  // Clamped first, since converting a number outside Uint16's range is undefined. A strength of
  // 0.5 gives 32767, and 1 gives 65535.
  return static_cast<Uint16>(std::clamp(strength, 0.0, 1.0) * 0xFFFF);
}

}  // namespace

Gamepads::~Gamepads() {
  // The controllers are closed while their subsystem still runs; it is quit only if Open started
  // it.
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::string Gamepads::Open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return SDL_GetError();
  open_ = true;
  return "";
}

// The pointer leads into pads_ and holds only until a pad is added or removed.
Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
  const auto found =
      std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  return found == pads_.end() ? nullptr : &*found;
}

void Gamepads::Look(const Pad& pad, std::int64_t now, PadBoard& board,
                    std::vector<PadEvent>& events) {
  board.Look(pad.id, pad.name, pad.held,
             SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX),
             SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY), now, events);
}

bool Gamepads::Handle(const SDL_Event& event, std::int64_t now, PadBoard& board,
                      std::vector<PadEvent>& events) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return true;
      // For an added device the event's which is an index into SDL's present list; in the other
      // events it is the instance ID, which stays with the pad while it is connected. So the ID is
      // what is kept.
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (Find(id)) {
        SDL_GameControllerClose(controller);  // SDL holds one reference for each open
        return true;
      }
      const char* name = SDL_GameControllerName(controller);
      // SDL may have no name for a pad, and a std::string must not be made from a null pointer.
      pads_.push_back({controller, id, name && *name ? name : "", 0});
      // The board hears of the pad at once, before any button is pressed.
      Look(pads_.back(), now, board, events);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto found = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) {
        return pad.id == event.cdevice.which;
      });
      if (found == pads_.end()) return true;
      // The order matters: the ID and the controller are read through found, which erase makes
      // invalid.
      board.Gone(found->id, events);
      SDL_GameControllerClose(found->controller);
      pads_.erase(found);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (!pad) return true;
      const PadControls bit = ControlBit(ControlOf(event.cbutton.button));
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        pad->held |= bit;
      } else {
        pad->held &= ~bit;
      }
      // Comes before kOther is cleared, or the board would never see such a button go down.
      Look(*pad, now, board, events);
      // The sticks' buttons and the like are pressed, never held.
      pad->held &= ~ControlBit(PadControl::kOther);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(event.caxis.which);
      // Look reads only the left stick, so the triggers and the right stick would tell the board
      // nothing new. Their events still count as handled.
      if (pad && (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                  event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
        Look(*pad, now, board, events);
      }
      return true;
    }
    // Controllers' events that change nothing kept here: true tells the caller they are dealt
    // with.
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

// A new rumble replaces the one a pad is still playing. The length is cast to an unsigned number,
// so it must not be negative.
void Gamepads::Rumble(const RumbleStrength& rumble) {
  for (const Pad& pad : pads_) {
    // A pad without motors says so, and is left alone.
    SDL_GameControllerRumble(pad.controller, Motor(rumble.low), Motor(rumble.high),
                             static_cast<Uint32>(rumble.ms));
  }
}

}  // namespace moonbarr
