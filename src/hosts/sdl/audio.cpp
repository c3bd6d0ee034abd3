#include "audio.h"

#include "sdl_platform.h"

namespace moonbarr {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 1024;
// The sound plays two blocks behind the game: one for the block being filled, one for the
// wobble of the moments at which the device asks for it.
constexpr std::int64_t kAudioLatencyNs = 2LL * kAudioFrames * 1'000'000'000 / kSampleRate;

}  // namespace

Audio::~Audio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

std::string Audio::Open(std::function<std::int64_t()> now, std::function<void()> wake) {
  now_ = std::move(now);
  wake_ = std::move(wake);
  QuietenSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  {
    std::lock_guard lock(mutex_);
    speaker_ = std::make_unique<Speaker>(kSampleRate, kAudioLatencyNs);
  }
  device_ = OpenDevice();
  std::lock_guard lock(mutex_);
  if (!device_) {
    speaker_.reset();
    const std::string error = SDL_GetError();
    // Without a device the subsystem would only keep a thread of its own awake.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error;
  }
  deviceOpen_ = true;
  started_ = true;
  return "";
}

void Audio::OpenAtFirstTone(std::function<std::int64_t()> now, std::function<void()> wake) {
  now_ = std::move(now);
  wake_ = std::move(wake);
  QuietenSoundLibrary();
  std::lock_guard lock(mutex_);
  speaker_ = std::make_unique<Speaker>(kSampleRate, kAudioLatencyNs);
  started_ = true;
}

SDL_AudioDeviceID Audio::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioFrames;
  want.callback = Callback;
  want.userdata = this;
  return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

void Audio::Resume() {
  if (device_ && !held_) SDL_PauseAudioDevice(device_, 0);
}

void Audio::StandStill(bool still) {
  held_ = still;
  if (device_) SDL_PauseAudioDevice(device_, still ? 1 : 0);
}

void Audio::SetVolume(int volume) {
  // Loudness follows the square of the amplitude's share, near enough for a slider.
  const float share = static_cast<float>(volume) / 100;
  gain_ = share * share;
}

void Audio::Pause() {
  if (device_) SDL_PauseAudioDevice(device_, 1);
}

void Audio::Schedule(const ToneEvent& tone) {
  bool reopen = false;
  {
    std::lock_guard lock(mutex_);
    if (!speaker_ || gain_ == 0) return;
    speaker_->Schedule(tone);
    reopen = !deviceOpen_ && !reopen_;
    reopen_ = reopen_ || !deviceOpen_;
  }
  if (reopen) wake_();
}

void Audio::SilenceFrom(std::int64_t at) {
  std::lock_guard lock(mutex_);
  if (speaker_) speaker_->SilenceFrom(at);
}

std::string Audio::LookAfterDevice() {
  if (device_ && mayRest_) {
    mayRest_ = false;
    // Once paused, the callback has returned and is not called again: a tone scheduled from
    // here on finds the speaker awake, or the device closed.
    SDL_PauseAudioDevice(device_, 1);
    bool rest = false;
    {
      std::lock_guard lock(mutex_);
      rest = speaker_->MayRest();
      deviceOpen_ = !rest;
    }
    if (!rest) {
      Resume();
      return "";
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    // The audio subsystem rests too: some drivers keep a thread that looks for devices
    // several times a second.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  {
    std::lock_guard lock(mutex_);
    if (!reopen_) return "";
    reopen_ = false;
  }
  const SDL_AudioDeviceID device =
      SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? OpenDevice() : SDL_AudioDeviceID{0};
  if (!device) {
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard lock(mutex_);
    speaker_.reset();
    return error;
  }
  device_ = device;
  {
    std::lock_guard lock(mutex_);
    deviceOpen_ = true;
  }
  Resume();
  return "";
}

void Audio::Callback(void* userdata, Uint8* stream, int length) {
  auto& audio = *static_cast<Audio*>(userdata);
  std::lock_guard lock(audio.mutex_);
  auto* samples = reinterpret_cast<float*>(stream);
  const int count = length / static_cast<int>(sizeof(float));
  audio.speaker_->Render(samples, count, audio.now_());
  if (const float gain = audio.gain_; gain != 1) {
    for (int i = 0; i < count; ++i) samples[i] *= gain;
  }
  // The main thread looks after the device only when it may rest: it is woken for it once.
  const bool mayRest = audio.speaker_->MayRest();
  if (mayRest && !audio.mayRest_.exchange(true)) audio.wake_();
  if (!mayRest) audio.mayRest_ = false;
}

}  // namespace moonbarr
