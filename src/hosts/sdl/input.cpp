#include "input.h"

#include "key_mapping.h"

namespace moonbarr {

bool Input::Next(SDL_Event& event) {
  return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

InputRequest Input::Handle(const SDL_Event& event,
                           const std::function<void(const KeyPress&)>& type) {
  switch (event.type) {
    case SDL_QUIT:
      return InputRequest::Quit;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return InputRequest::Resized;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) return InputRequest::Redraw;
      return InputRequest::None;
    case SDL_KEYDOWN: {
      const KeyAction action = MapKeyDown(event.key.keysym, event.key.repeat != 0);
      swallowText_ = action.kind != KeyAction::Kind::Text;
      switch (action.kind) {
        case KeyAction::Kind::Key:
          type(action.key);
          return InputRequest::None;
        case KeyAction::Kind::ToggleFullscreen:
          return InputRequest::ToggleFullscreen;
        case KeyAction::Kind::Screenshot:
          return InputRequest::Screenshot;
        case KeyAction::Kind::Menu:
          return InputRequest::Menu;
        case KeyAction::Kind::Text:
        case KeyAction::Kind::None:
          return InputRequest::None;
      }
      return InputRequest::None;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_) {
        for (const KeyPress& key : MapText(event.text.text)) type(key);
      }
      swallowText_ = false;
      return InputRequest::None;
    default:
      return InputRequest::None;
  }
}

}  // namespace moonbarr
