// The window host's sound: an SDL audio device whose callback plays the PC speaker a fixed
// latency behind the game (see Speaker). After about a second of silence the device is
// closed, since SDL keeps a paused device's thread waking to write silence; the next tone
// opens it again, and the speaker's clock starts afresh from the new device's first request.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

  // Opens the device, paused; now reads the game's clock, and wake asks the main thread to
  // call Tend soon. Returns an empty string, or why there is no sound (the game then plays
  // silently). From the main thread, before the game or while it runs.
  std::string Open(std::function<std::int64_t()> now, std::function<void()> wake);
  // The same, but the device opens only when the first tone asks the main thread for it
  // (LookAfterDevice), so that a window can show its first picture without waiting for the
  // sound system; the tones queued meanwhile play late but whole.
  void OpenAtFirstTone(std::function<std::int64_t()> now, std::function<void()> wake);
  // Whether Open found a device (the main thread's).
  bool started() const { return started_; }
  void Resume();
  void Pause();
  // While the game's clock stands still the device is paused, and what it plays goes
  // on exactly where it stopped when it is let go.
  void StandStill(bool still);
  // 0..100; at 0 the tones are dropped and the device may rest.
  void SetVolume(int volume);

  // From the game's thread: the tone queue's timeline. A tone for a closed device asks the
  // main thread to open it.
  void Schedule(const ToneEvent& tone);
  void SilenceFrom(std::int64_t at);

  // From the main thread, whenever it looks round: closes the device after a second of
  // silence, and opens it for a tone. Returns why the device could not be opened again (there
  // is no sound from then on), or an empty string.
  std::string LookAfterDevice();

 private:
  static void Callback(void* userdata, Uint8* stream, int length);
  SDL_AudioDeviceID OpenDevice();

  std::function<std::int64_t()> now_;
  std::function<void()> wake_;
  // The main thread's (and the callback runs only while it is open and unpaused).
  SDL_AudioDeviceID device_ = 0;
  // Shared by the game's thread, the main thread and the callback, under the mutex. No SDL
  // audio call is made while holding it: SDL holds the device's lock around the callback.
  std::mutex mutex_;
  std::unique_ptr<Speaker> speaker_;
  bool deviceOpen_ = false;
  bool reopen_ = false;  // a tone waits for the closed device
  // Set by the callback when the speaker may rest, so that the main thread looks only then.
  std::atomic<bool> mayRest_{false};
  std::atomic<float> gain_{1};
  bool held_ = false;     // the main thread's
  bool started_ = false;  // the main thread's
};

}  // namespace moonbarr
