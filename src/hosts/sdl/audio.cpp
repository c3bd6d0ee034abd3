#include "audio.h"

namespace moonbarr {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 1024;
// The sound plays two blocks behind the game: one for the block being filled, one for the
// wobble of the moments at which the device asks for it.
constexpr std::int64_t kAudioLatencyNs = 2LL * kAudioFrames * 1'000'000'000 / kSampleRate;

// Holds the device's lock, and so keeps the callback out, while it lives.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

Audio::~Audio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

std::string Audio::Open(std::function<std::int64_t()> now) {
  now_ = std::move(now);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioFrames;
  want.callback = Callback;
  want.userdata = this;
  speaker_ = std::make_unique<Speaker>(kSampleRate, kAudioLatencyNs);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) {
    speaker_.reset();
    return SDL_GetError();
  }
  return "";
}

void Audio::Resume() {
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

void Audio::Pause() {
  if (device_) SDL_PauseAudioDevice(device_, 1);
}

void Audio::Schedule(const ToneEvent& tone) {
  if (!device_) return;
  DeviceLock lock(device_);
  speaker_->Schedule(tone);
  if (resting_) {
    // The speaker's clock finds the device's requests out of step after the rest and starts
    // afresh from the first of them, so the tone keeps its latency.
    resting_ = false;
    mayRest_ = false;
    SDL_PauseAudioDevice(device_, 0);
  }
}

void Audio::Cut(std::int64_t at) {
  if (!device_) return;
  DeviceLock lock(device_);
  speaker_->Cut(at);
}

void Audio::RestIfSilent() {
  if (!device_ || !mayRest_) return;
  DeviceLock lock(device_);
  if (!resting_ && speaker_->MayPause()) {
    resting_ = true;
    SDL_PauseAudioDevice(device_, 1);
  }
}

void Audio::Callback(void* userdata, Uint8* stream, int length) {
  auto& audio = *static_cast<Audio*>(userdata);
  audio.speaker_->Render(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)),
                         audio.now_());
  audio.mayRest_ = audio.speaker_->MayPause();
}

}  // namespace moonbarr
