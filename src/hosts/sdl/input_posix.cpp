// The main thread sleeps on a pipe that the other threads and the stop signals ring, on the
// input devices' watch, and on the X connection when the window is on X11.
#include "input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "hosting/stop_signal.h"
#include "x11.h"

namespace moonbarr {

namespace {

// Without a display descriptor to sleep on, SDL's queue is looked at this often.
constexpr int kLookAgainMs = 4;

}  // namespace

Input::~Input() {
  for (const int end : bell_) {
    if (end >= 0) close(end);
  }
}

std::string Input::Open(SDL_Window* window) {
  if (pipe2(bell_, O_CLOEXEC | O_NONBLOCK) != 0) {
    return std::string("cannot open a window: ") + std::strerror(errno);
  }
  display_ = DisplayConnection(window);
  return "";
}

void Input::WakeMainThread() {
  const char ring = 1;
  [[maybe_unused]] const ssize_t written = write(bell_[1], &ring, 1);
}

void Input::Wait(int timeoutMs, bool pump) {
  pollfd watched[4] = {{bell_[0], POLLIN, 0},
                       {StopSignalDescriptor(), POLLIN, 0},
                       {devices_.descriptor(), POLLIN, 0},
                       {display_.descriptor(), POLLIN, 0}};
  if (display_.descriptor() >= 0) {
    // Asleep on the connection itself: SDL reads from it only when it has something, or
    // when Xlib already holds events read along with the replies to earlier requests.
    if (display_.HoldsEvents()) SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if ((poll(watched, 4, timeoutMs) > 0 && watched[3].revents != 0) || pump) SDL_PumpEvents();
  } else {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left =
          forever ? kLookAgainMs
                  : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count();
      if (poll(watched, 3, static_cast<int>(std::clamp<long long>(left, 0, kLookAgainMs))) != 0) {
        break;
      }
      SDL_PumpEvents();
      if ((!forever && left <= 0) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) break;
    }
  }
  if (watched[0].revents != 0) {
    char rings[64];
    while (read(bell_[0], rings, sizeof rings) > 0) {
    }
  }
  if (watched[2].revents != 0) {
    devices_.Drain();
    devicesChanged_ = true;
  }
}

}  // namespace moonbarr
