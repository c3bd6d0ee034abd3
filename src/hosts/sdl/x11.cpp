/*
 * Reaches through SDL to Xlib for the connection's descriptor, the window's background and the
 * hook for a lost connection; built without X11, the same functions do nothing.
 */
#include "x11.h"

#include <SDL_syswm.h>

#include <cstdlib>

namespace moonbarr {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MOONBARR_X11)

namespace {

std::function<void()> displayLost;

int IoError(Display*) {
  if (displayLost) displayLost();
  // _Exit runs no destructors or atexit handlers, which could call Xlib again on the dead
  // connection.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

DisplayConnection::DisplayConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL fills info only for a caller that states its version first.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    descriptor_ = ConnectionNumber(info.info.x11.display);
  }
}

bool DisplayConnection::HoldsEvents() const {
  // Events already read no longer wake a sleep on the descriptor.
  return display_ && XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0;
}

bool PaintedBlack(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  XSetWindowBackground(display, info.info.x11.window, BlackPixel(display, DefaultScreen(display)));
  return true;
}

void OnDisplayLost(std::function<void()> lost) {
  displayLost = std::move(lost);
  XSetIOErrorHandler(IoError);
}

#else

DisplayConnection::DisplayConnection(SDL_Window*) {}

bool DisplayConnection::HoldsEvents() const {
  return false;
}

bool PaintedBlack(SDL_Window*) {
  return false;
}

void OnDisplayLost(std::function<void()>) {}

#endif

}  // namespace moonbarr
