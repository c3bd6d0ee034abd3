#include "audio.h"

#include <dlfcn.h>

#include <cstdlib>

namespace moonbarr {

namespace {

extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports each device it fails to open on standard error, several lines for a missing
// sound card; the program says in one line of its own that there is no sound. The library is
// the one SDL loads, opened here first to quieten it.
void QuietenAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(IgnoreAlsaError);
  }
}

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 1024;
// The sound plays this far behind the game, so that a tone queued now is never missed.
constexpr std::int64_t kAudioLatencyNs = 2LL * kAudioFrames * 1'000'000'000 / kSampleRate;
constexpr std::int64_t kAudioResyncNs = 60'000'000;

}  // namespace

Audio::~Audio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

std::string Audio::Open(std::function<std::int64_t()> now) {
  now_ = std::move(now);
  QuietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioFrames;
  want.callback = Callback;
  want.userdata = this;
  speaker_ = std::make_unique<Speaker>(kSampleRate);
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
  if (speaker_) speaker_->Schedule(tone);
}

void Audio::Cut(std::int64_t at) {
  if (speaker_) speaker_->Cut(at);
}

void Audio::Callback(void* userdata, Uint8* stream, int length) {
  static_cast<Audio*>(userdata)->Render(reinterpret_cast<float*>(stream),
                                        length / static_cast<int>(sizeof(float)));
}

void Audio::Render(float* out, int count) {
  const std::int64_t due = now_() - kAudioLatencyNs;
  if (!clockSet_ || std::llabs(clock_ - due) > kAudioResyncNs) {
    clock_ = due;
    clockSet_ = true;
  }
  speaker_->Render(out, count, clock_);
  clock_ += static_cast<std::int64_t>(count) * 1'000'000'000 / kSampleRate;
}

}  // namespace moonbarr
