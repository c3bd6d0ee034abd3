#include "sdl_host/sdl_host.h"

#include <SDL.h>

#include <pthread.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "hosting/key_feeder.h"
#include "key_mapping.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "pictures/png.h"
#include "pictures/snapshots.h"
#include "speaker/speaker.h"

namespace moonbarr {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 1024;
// The sound plays this far behind the game, so that a tone queued now is never missed.
constexpr std::int64_t kAudioLatencyNs = 2LL * kAudioFrames * 1'000'000'000 / kSampleRate;
constexpr std::int64_t kAudioResyncNs = 60'000'000;
// The game hands over a changed picture at most this often while it is busy...
constexpr std::int64_t kPublishIntervalNs = 8'000'000;
// ...and always before a wait at least this long.
constexpr std::int64_t kLongWaitNs = 4'000'000;
constexpr std::int64_t kKeyNameShownNs = 300'000'000;
constexpr const char* kTitle = "Moonbarr";
// How long the main thread sleeps on an empty event queue before it looks round again.
constexpr int kIdleWaitMs = 250;

bool Requested(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted && std::strstr(wanted, driver);
}

std::string TimestampName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "moonbarr-%Y%m%d-%H%M%S.png", &local);
  return name;
}

}  // namespace

struct SdlHost::Impl {
  SdlOptions options;
  Clock::time_point start = Clock::now();
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screen = nullptr;     // the virtual screen, one texel per pixel
  SDL_Texture* prescaled = nullptr;  // a whole-number enlargement of it, for sharp-bilinear
  int prescaledWidth = 0;
  int prescaledHeight = 0;
  bool videoStarted = false;
  SDL_AudioDeviceID audio = 0;
  std::unique_ptr<Speaker> speaker;
  std::int64_t audioClock = 0;
  bool audioClockSet = false;
  Uint32 wakeEvent = 0;
  std::int64_t frameNs = 1'000'000'000 / 60;

  // Shared by the game's thread and the main thread, under the mutex.
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;
  bool framePending = false;
  ScreenImage published;
  bool titlePending = false;
  std::string title = kTitle;
  std::atomic<bool> realKeys{true};
  std::atomic<bool> finished{false};

  // The game's thread only.
  std::uint64_t publishedVersion = ~0ULL;
  std::int64_t lastPublish = -kPublishIntervalNs;
  KeyFeeder feeder;
  std::unique_ptr<Snapshots> snapshots;

  // The main thread only.
  ScreenImage shown;
  std::vector<std::uint32_t> argb;
  std::int64_t lastPresent = -1'000'000'000;
  bool fullscreen = false;

  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  }

  void Wake() {
    SDL_Event event{};
    event.type = wakeEvent;
    SDL_PushEvent(&event);
  }

  // Game thread: hands the screen to the main thread if it changed and is due.
  void Publish(bool force) {
    const std::uint64_t version = ScreenVersion();
    const std::int64_t now = Now();
    if (version == publishedVersion || (!force && now - lastPublish < kPublishIntervalNs)) return;
    ScreenImage image = CaptureScreen();
    {
      std::lock_guard lock(mutex);
      published = std::move(image);
      framePending = true;
    }
    publishedVersion = version;
    lastPublish = now;
    Wake();
  }

  void ShowTitle(const std::string& text) {
    {
      std::lock_guard lock(mutex);
      title = text;
      titlePending = true;
    }
    Wake();
  }

  // Game thread: sleeps until the deadline or until the window closes.
  void SleepOrQuit(std::int64_t deadline) {
    std::unique_lock lock(mutex);
    wake.wait_until(lock, start + std::chrono::nanoseconds(deadline), [this] { return quit; });
    if (quit) throw ProgramExit(kExitNormal);
  }

  // Main thread: what the keyboard typed.
  void Type(const KeyPress& key) {
    if (!realKeys) return;
    Keyboard().Push(key);
    std::lock_guard lock(mutex);
    wake.notify_all();
  }

  void RenderAudio(float* out, int count) {
    const std::int64_t due = Now() - kAudioLatencyNs;
    if (!audioClockSet || std::llabs(audioClock - due) > kAudioResyncNs) {
      audioClock = due;
      audioClockSet = true;
    }
    speaker->Render(out, count, audioClock);
    audioClock += static_cast<std::int64_t>(count) * 1'000'000'000 / kSampleRate;
  }

  void Present();
  void PlaceTexture(const SDL_Rect& target);
  void SaveScreenshot();
  void ToggleFullscreen();
  bool HandleEvent(const SDL_Event& event, bool& swallowText);
};

namespace {

void AudioCallback(void* userdata, Uint8* stream, int length) {
  static_cast<SdlHost::Impl*>(userdata)->RenderAudio(reinterpret_cast<float*>(stream),
                                                     length / static_cast<int>(sizeof(float)));
}

}  // namespace

void SdlHost::Impl::PlaceTexture(const SDL_Rect& target) {
  const int width = shown.width;
  const int height = shown.height;
  const bool whole = target.w % width == 0 && target.h % height == 0;
  if (whole) {
    SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer, screen, nullptr, &target);
    return;
  }
  // Sharp-bilinear: enlarge by whole numbers to at least the target, then smooth the last
  // step, so that pixels stay crisp at any window size.
  const int kx = std::clamp((target.w + width - 1) / width, 1, 8);
  const int ky = std::clamp((target.h + height - 1) / height, 1, 8);
  if (!prescaled || prescaledWidth != width * kx || prescaledHeight != height * ky) {
    if (prescaled) SDL_DestroyTexture(prescaled);
    prescaledWidth = width * kx;
    prescaledHeight = height * ky;
    prescaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  prescaledWidth, prescaledHeight);
  }
  if (!prescaled) {
    SDL_SetTextureScaleMode(screen, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer, screen, nullptr, &target);
    return;
  }
  SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(prescaled, SDL_ScaleModeLinear);
  SDL_SetRenderTarget(renderer, prescaled);
  SDL_RenderCopy(renderer, screen, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderCopy(renderer, prescaled, nullptr, &target);
}

void SdlHost::Impl::Present() {
  if (shown.indices.empty()) return;
  int textureWidth = 0;
  int textureHeight = 0;
  if (screen) SDL_QueryTexture(screen, nullptr, nullptr, &textureWidth, &textureHeight);
  if (!screen || textureWidth != shown.width || textureHeight != shown.height) {
    if (screen) SDL_DestroyTexture(screen);
    screen = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               shown.width, shown.height);
    if (!screen) return;
  }
  ToArgb(shown, argb);
  SDL_UpdateTexture(screen, nullptr, argb.data(), shown.width * 4);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  // Both screens fill a 4:3 picture, letterboxed in the window.
  SDL_Rect target{0, 0, outputWidth, outputWidth * 3 / 4};
  if (target.h > outputHeight) target = {0, 0, outputHeight * 4 / 3, outputHeight};
  target.x = (outputWidth - target.w) / 2;
  target.y = (outputHeight - target.h) / 2;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (target.w > 0 && target.h > 0) PlaceTexture(target);
  SDL_RenderPresent(renderer);
  lastPresent = Now();
}

void SdlHost::Impl::SaveScreenshot() {
  if (shown.indices.empty()) return;
  const std::string name = TimestampName();
  const std::string error = WritePng(shown, name);
  if (error.empty()) {
    std::cerr << "moonbarr: saved the screen in " << name << "\n";
  } else {
    std::cerr << "moonbarr: " << error << "\n";
  }
}

void SdlHost::Impl::ToggleFullscreen() {
  fullscreen = !fullscreen;
  SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Returns false when the program is to end.
bool SdlHost::Impl::HandleEvent(const SDL_Event& event, bool& swallowText) {
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      break;
    case SDL_KEYDOWN: {
      const KeyAction action = MapKeyDown(event.key.keysym, event.key.repeat != 0);
      swallowText = action.kind != KeyAction::Kind::Text;
      switch (action.kind) {
        case KeyAction::Kind::Key:
          Type(action.key);
          break;
        case KeyAction::Kind::ToggleFullscreen:
          ToggleFullscreen();
          break;
        case KeyAction::Kind::Screenshot:
          SaveScreenshot();
          break;
        case KeyAction::Kind::Text:
        case KeyAction::Kind::None:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (!swallowText) {
        for (const KeyPress& key : MapText(event.text.text)) Type(key);
      }
      swallowText = false;
      break;
    default:
      break;
  }
  return true;
}

SdlHost::SdlHost(SdlOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->snapshots =
      std::make_unique<Snapshots>(impl_->options.snapshotDir, impl_->options.screenshotPath);
  impl_->feeder = KeyFeeder(impl_->options.keys);
  impl_->realKeys = impl_->feeder.Done();
}

SdlHost::~SdlHost() {
  Impl& impl = *impl_;
  if (impl.audio) SDL_CloseAudioDevice(impl.audio);
  if (impl.prescaled) SDL_DestroyTexture(impl.prescaled);
  if (impl.screen) SDL_DestroyTexture(impl.screen);
  if (impl.renderer) SDL_DestroyRenderer(impl.renderer);
  if (impl.window) SDL_DestroyWindow(impl.window);
  if (impl.videoStarted) SDL_Quit();
}

std::string SdlHost::Open() {
  Impl& impl = *impl_;
  if (std::string error = impl.snapshots->Prepare(); !error.empty()) return error;
  // Only video and audio: joystick and haptic start-up can cost seconds.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::string("cannot open a window: ") + SDL_GetError() + "; try --headless";
  }
  impl.videoStarted = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  // Without a display SDL falls back on drivers that show nothing; only a request may pick them.
  if ((chosen == "offscreen" || chosen == "dummy") && !Requested(chosen.c_str())) {
    return "cannot open a window: no display found; try --headless";
  }
  impl.wakeEvent = SDL_RegisterEvents(1);

  int scale = impl.options.scale.value_or(0);
  if (scale == 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = std::clamp(std::min(usable.w / 640, (usable.h - 40) / 480), 1, 2);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (impl.options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl.fullscreen = impl.options.fullscreen;
  impl.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 640 * scale, 480 * scale, flags);
  if (!impl.window) {
    return std::string("cannot open a window: ") + SDL_GetError() + "; try --headless";
  }
  SDL_SetWindowMinimumSize(impl.window, 320, 240);
  // The software renderer shows the first frame in a fraction of the time an accelerated
  // one takes to start; a renderer asked for by name is honoured. Left to itself, SDL would
  // back the software renderer's window with an OpenGL texture, which costs as much again.
  const Uint32 rendererFlags = SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? 0 : SDL_RENDERER_SOFTWARE;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  impl.renderer = SDL_CreateRenderer(impl.window, -1, rendererFlags);
  if (!impl.renderer) {
    return std::string("cannot open a window: ") + SDL_GetError() + "; try --headless";
  }
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(impl.window, &mode) == 0 && mode.refresh_rate > 0) {
    impl.frameNs = 1'000'000'000 / mode.refresh_rate;
  }
  SDL_SetRenderDrawColor(impl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(impl.renderer);
  SDL_RenderPresent(impl.renderer);
  SDL_StartTextInput();

  if (!impl.options.mute) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::cerr << "moonbarr: no sound: " << SDL_GetError() << "\n";
      return "";
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kAudioFrames;
    want.callback = AudioCallback;
    want.userdata = &impl;
    impl.speaker = std::make_unique<Speaker>(kSampleRate);
    impl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!impl.audio) {
      std::cerr << "moonbarr: no sound: " << SDL_GetError() << "\n";
      impl.speaker.reset();
    }
  }
  return "";
}

int SdlHost::Run(const std::function<GameEnd()>& game) {
  Impl& impl = *impl_;
  if (impl.audio) SDL_PauseAudioDevice(impl.audio, 0);

  int status = kExitNormal;
  std::string message;
  std::thread thread([&] {
    // Ctrl+C and SIGTERM belong to the main thread, where SDL turns them into a quit event.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
      const GameEnd end = game();
      status = end.status;
      message = end.message;
    } catch (const std::exception& error) {
      status = kExitCannotRun;
      message = std::string("moonbarr: ") + error.what();
    }
    impl.finished = true;
    impl.Wake();
  });

  bool swallowText = false;
  bool running = true;
  while (running && !impl.finished) {
    bool pending = false;
    {
      std::lock_guard lock(impl.mutex);
      pending = impl.framePending;
    }
    // Sleep on the event queue; wake for the next refresh only when a picture waits.
    const std::int64_t due = impl.lastPresent + impl.frameNs - impl.Now();
    const int timeout =
        pending ? static_cast<int>(std::max<std::int64_t>(0, due / 1'000'000)) : kIdleWaitMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      do {
        running = impl.HandleEvent(event, swallowText) && running;
      } while (SDL_PollEvent(&event));
    }
    std::string title;
    bool retitle = false;
    {
      std::lock_guard lock(impl.mutex);
      if (impl.titlePending) {
        title = impl.title;
        retitle = true;
        impl.titlePending = false;
      }
      if (impl.framePending && impl.Now() - impl.lastPresent >= impl.frameNs) {
        impl.shown = std::move(impl.published);
        impl.framePending = false;
        pending = true;
      } else {
        pending = false;
      }
    }
    if (retitle) SDL_SetWindowTitle(impl.window, title.c_str());
    if (pending) impl.Present();
  }
  {
    std::lock_guard lock(impl.mutex);
    impl.quit = true;
  }
  impl.wake.notify_all();
  thread.join();
  if (impl.audio) SDL_PauseAudioDevice(impl.audio, 1);
  if (!message.empty()) std::cerr << message << "\n";
  if (status == kExitNormal) {
    const std::string error = impl.snapshots->SaveScreenshot();
    if (!error.empty()) {
      std::cerr << "moonbarr: " << error << "\n";
      return kExitCannotRun;
    }
  }
  return status;
}

std::int64_t SdlHost::Now() {
  return impl_->Now();
}

void SdlHost::SleepUntil(std::int64_t deadline) {
  Impl& impl = *impl_;
  impl.Publish(deadline - impl.Now() >= kLongWaitNs);
  impl.SleepOrQuit(deadline);
}

void SdlHost::WaitForKey() {
  Impl& impl = *impl_;
  impl.Publish(true);
  impl.snapshots->KeyWait();
  if (const auto key = impl.feeder.Next()) {
    impl.ShowTitle(std::string(kTitle) + " - key: " + KeyName(*key));
    impl.SleepOrQuit(impl.Now() + kKeyNameShownNs);
    impl.ShowTitle(kTitle);
    impl.realKeys = impl.feeder.Done();
    Keyboard().Push(*key);
    return;
  }
  std::unique_lock lock(impl.mutex);
  impl.wake.wait(lock, [&impl] { return impl.quit || !Keyboard().Empty(); });
  if (impl.quit) throw ProgramExit(kExitNormal);
}

void SdlHost::ToneScheduled(const ToneEvent& tone) {
  if (impl_->speaker) impl_->speaker->Schedule(tone);
}

void SdlHost::TonesCut(std::int64_t at) {
  if (impl_->speaker) impl_->speaker->Cut(at);
}

}  // namespace moonbarr
