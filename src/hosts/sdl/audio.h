// The window host's sound: an SDL audio device whose callback plays the PC speaker a
// little behind the game, so that a tone queued now is never missed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machine/host.h"
#include "speaker/speaker.h"

namespace moonbarr {

class Audio {
 public:
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the device, paused; now reads the game's clock. Returns an empty string, or why
  // there is no sound (the game then plays silently).
  std::string Open(std::function<std::int64_t()> now);
  void Resume();
  void Pause();

  // From the game's thread: the tone queue's timeline.
  void Schedule(const ToneEvent& tone);
  void Cut(std::int64_t at);

 private:
  static void Callback(void* userdata, Uint8* stream, int length);
  void Render(float* out, int count);

  std::function<std::int64_t()> now_;
  std::unique_ptr<Speaker> speaker_;
  SDL_AudioDeviceID device_ = 0;
  // The audio thread's own: the game time of the next sample.
  std::int64_t clock_ = 0;
  bool clockSet_ = false;
};

}  // namespace moonbarr
