/*
 * Sorts SDL's queued events: key-downs and typed text go to the play session, while closing,
 * resizing and exposure come back as requests to the caller. Events must be handled in queue
 * order, because a key-down decides whether the text after it is dropped.
 */
#include "input.h"

#include "key_mapping.h"

namespace moonbarr {

bool Input::DevicesChanged() {
  const bool changed = devicesChanged_;
  devicesChanged_ = false;
  return changed;
}

bool Input::Next(SDL_Event& event) {
  // SDL_PeepEvents takes only what is already queued and does not pump, so Wait must have gathered
  // the events first.
  return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

InputRequest Input::Handle(const SDL_Event& event, PlaySession& session) {
  switch (event.type) {
    case SDL_QUIT:
      return InputRequest::Quit;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return InputRequest::Resized;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) return InputRequest::Redraw;
      return InputRequest::None;
    case SDL_KEYDOWN: {
      const KeyAction action = MapKeyDown(event.key.keysym, event.key.repeat != 0);
      // The text of a key the menu takes, or that is a key by itself, is dropped.
      swallowText_ = action.kind != KeyAction::Kind::Text || session.menuOpen();
      // swallowText_ is settled before this call, so it rests on the menu's state when the key
      // arrived.
      session.KeyDown(action, MapMenuKey(event.key.keysym));
      return InputRequest::None;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_) {
        for (const KeyPress& key : MapText(event.text.text)) session.PersonPressed(key);
      }
      swallowText_ = false;
      return InputRequest::None;
    default:
      return InputRequest::None;
  }
}

}  // namespace moonbarr
