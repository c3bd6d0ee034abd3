// The window host's sound: an SDL audio device whose callback plays the PC speaker a fixed
// latency behind the game (see Speaker). After about a second of silence the device rests
// (paused, so the callback is not called) until the next tone is scheduled.
#pragma once

#include <SDL.h>

#include <atomic>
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

  // From the game's thread: the tone queue's timeline. A tone wakes a resting device.
  void Schedule(const ToneEvent& tone);
  void Cut(std::int64_t at);

  // From the main thread, whenever it looks round: lets the device rest once the speaker
  // has been silent for about a second.
  void RestIfSilent();

 private:
  static void Callback(void* userdata, Uint8* stream, int length);

  std::function<std::int64_t()> now_;
  SDL_AudioDeviceID device_ = 0;
  // Under the device's lock, which SDL holds while it runs the callback.
  std::unique_ptr<Speaker> speaker_;
  bool resting_ = false;
  // Set by the callback when the speaker may rest, so that the main thread takes the lock
  // only then.
  std::atomic<bool> mayRest_{false};
};

}  // namespace moonbarr
