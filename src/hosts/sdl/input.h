// The window host's input: SDL's events become the PC's key presses, and the window's own
// keys and events become requests to the host. The main thread sleeps here until an event
// comes or another thread rings; only the main thread ever touches the display.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "device_watch.h"
#include "hosting/play_session.h"
#include "x11.h"

namespace moonbarr {

// What an event asks of the host besides the keys it hands the session.
enum class InputRequest {
  None,
  Quit,     // the window was closed
  Redraw,   // the window's picture was lost
  Resized,  // the window has a new size
};

class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Starts listening to the window. Returns an empty string, or what went wrong.
  std::string Open(SDL_Window* window);
  // Any thread: ends the main thread's Wait.
  void WakeMainThread();
  // Main thread: returns once SDL holds an event, WakeMainThread was called, a stop signal
  // came, an input device came or went, or timeoutMs passed (below 0: never). With pump, SDL
  // looks for events of its own (the gamepads') each time.
  void Wait(int timeoutMs, bool pump);
  // Whether input devices can be watched here; where not, SDL must look for gamepads now
  // and then.
  bool watchesDevices() const { return devices_.descriptor() >= 0; }
  // Whether an input device came or went since the last call.
  bool DevicesChanged();
  // Main thread: takes the next event that Wait found, if any.
  bool Next(SDL_Event& event);

  // Hands the keys of one event to the session and says what else the event asks for.
  InputRequest Handle(const SDL_Event& event, PlaySession& session);

 private:
  DisplayConnection display_;
  DeviceWatch devices_;
  bool devicesChanged_ = false;
  int bell_[2] = {-1, -1};  // a pipe: read end, write end
  // A key already handled on its key-down also arrives as text, which is then dropped.
  bool swallowText_ = false;
};

}  // namespace moonbarr
