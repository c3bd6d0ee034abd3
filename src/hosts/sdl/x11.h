// What the window host needs of X11 beyond SDL, when SDL shows the window through X11: the
// connection, so that the main thread can sleep on it beside other things, and word that
// it is lost. Elsewhere these do nothing.
#pragma once

#include <SDL.h>

#include <functional>

namespace moonbarr {

// The X connection behind a window.
class DisplayConnection {
 public:
  // The window's connection; none when it is not on X11.
  explicit DisplayConnection(SDL_Window* window = nullptr);
  // The descriptor to sleep on, or -1.
  int descriptor() const { return descriptor_; }
  // Whether Xlib holds events it has read but not handed to SDL yet (no call to the server).
  bool HoldsEvents() const;

 private:
  void* display_ = nullptr;
  int descriptor_ = -1;
};

// Has the display paint the window, still hidden, black wherever the program has drawn
// nothing, as X does without a word from the program; false, and nothing done, elsewhere.
bool PaintedBlack(SDL_Window* window);

// From now on a lost X connection calls lost, inside Xlib on the thread that found it,
// instead of Xlib's own exit; lost must end the program and never return. Xlib takes one
// handler for the whole program, without a word of context: this keeps it.
void OnDisplayLost(std::function<void()> lost);

}  // namespace moonbarr
