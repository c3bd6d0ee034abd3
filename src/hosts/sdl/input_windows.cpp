// The main thread sleeps in SDL's own wait for the window's messages; the other threads wake
// it with an event of the program's own, which the host then passes over.
#include "input.h"

#include <algorithm>
#include <chrono>

#include "hosting/stop_signal.h"

namespace moonbarr {

namespace {

// A stop from the console raises a flag only: the wait looks at it this often.
constexpr int kStopLookMs = 100;

Uint32 wakeEvent = static_cast<Uint32>(-1);

}  // namespace

Input::~Input() = default;

std::string Input::Open(SDL_Window* window) {
  display_ = DisplayConnection(window);
  wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<Uint32>(-1)) return "cannot open a window: no event left for it";
  return "";
}

void Input::WakeMainThread() {
  SDL_Event wake{};
  wake.type = wakeEvent;
  SDL_PushEvent(&wake);
}

void Input::Wait(int timeoutMs, bool) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs < 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!StopRequested()) {
    const auto left =
        forever ? kStopLookMs
                : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                      .count();
    const int wait = static_cast<int>(std::clamp<long long>(left, 0, kStopLookMs));
    if (SDL_WaitEventTimeout(nullptr, wait) == 1 || (!forever && left <= 0)) return;
  }
}

}  // namespace moonbarr
