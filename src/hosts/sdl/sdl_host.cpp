#include "sdl_host/sdl_host.h"

#include <SDL.h>

#include <pthread.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "audio.h"
#include "hosting/key_feeder.h"
#include "hosting/partner.h"
#include "input.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "pictures/snapshots.h"
#include "video.h"

namespace moonbarr {

namespace {

using Clock = std::chrono::steady_clock;

// The game hands over a changed picture at most this often while it is busy...
constexpr std::int64_t kPublishIntervalNs = 8'000'000;
// ...and always before a wait at least this long.
constexpr std::int64_t kLongWaitNs = 4'000'000;
constexpr std::int64_t kKeyNameShownNs = 300'000'000;
// How long the main thread sleeps on an empty event queue before it looks round again.
constexpr int kIdleWaitMs = 250;

// The game plays on silently.
void ReportNoSound(const std::string& error) {
  std::cerr << "moonbarr: no sound: " << error << "\n";
}

// SDL itself, started by Open and shut down after every room has closed.
struct SdlSession {
  bool started = false;
  ~SdlSession() {
    if (started) SDL_Quit();
  }
};

}  // namespace

// The host joins three rooms (video, input, audio) and hands pictures, titles and keys
// between the game's thread and the main thread.
struct SdlHost::Impl {
  SdlOptions options;
  Clock::time_point start = Clock::now();
  // Declared first, so that SDL shuts down after the rooms below.
  SdlSession session;
  Video video;
  Input input;
  Audio audio;
  Uint32 wakeEvent = 0;

  // Shared by the game's thread and the main thread, under the mutex.
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;
  bool framePending = false;
  ScreenImage published;
  bool titlePending = false;
  std::string title = kWindowTitle;
  std::atomic<bool> realKeys{true};
  std::atomic<bool> computerAnswers{false};
  // In a network game: whether the person answers this wait, and whether his keys go to
  // the host (at the guest's own waits) instead of the keyboard buffer.
  std::atomic<bool> personAnswers{true};
  std::atomic<bool> keysGoOver{false};
  std::atomic<bool> finished{false};

  // The game's thread only.
  std::uint64_t publishedVersion = ~0ULL;
  std::int64_t lastPublish = -kPublishIntervalNs;
  KeyFeeder feeder;
  std::unique_ptr<Snapshots> snapshots;
  std::string baseTitle = kWindowTitle;  // the title when no scripted key is named in it

  // The other machine in a network game, set once before the game's thread starts.
  Partner* partner = nullptr;

  // The main thread only.
  std::int64_t lastPresent = -1'000'000'000;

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

  // Game thread: the title after the game's name, unless it says so already.
  void SetBaseTitle(const std::string& status) {
    const std::string title = std::string(kWindowTitle) + (status.empty() ? "" : " - " + status);
    if (title == baseTitle) return;
    baseTitle = title;
    ShowTitle(title);
  }

  // Whether the game's thread must stop waiting: the window closes or the connection failed.
  bool Interrupted() const { return quit || (partner && partner->Failed()); }
  // Game thread, after a wait: ends the game when it was interrupted.
  void EndIfInterrupted() const {
    if (quit) throw ProgramExit(kExitNormal);
    if (partner) partner->Check();
  }

  // Game thread: sleeps until the deadline or until the window closes.
  void SleepOrQuit(std::int64_t deadline) {
    std::unique_lock lock(mutex);
    wake.wait_until(lock, start + std::chrono::nanoseconds(deadline),
                    [this] { return Interrupted(); });
    EndIfInterrupted();
  }

  // Main thread: what the keyboard typed. While the computer answers, only Esc and F1 act;
  // in a network game, only at the person's own waits.
  void Type(const KeyPress& key) {
    if (!realKeys || !personAnswers) return;
    if (computerAnswers && !ActsInComputersTurn(key)) return;
    if (keysGoOver) {
      partner->Press(key);
      return;
    }
    Keyboard().Push(key);
    std::lock_guard lock(mutex);
    wake.notify_all();
  }

  // Main thread: returns false when the program is to end.
  bool HandleEvent(const SDL_Event& event) {
    switch (input.Handle(event, [this](const KeyPress& key) { Type(key); })) {
      case InputRequest::Quit:
        return false;
      case InputRequest::Redraw:
        video.Present();
        lastPresent = Now();
        break;
      case InputRequest::ToggleFullscreen:
        video.ToggleFullscreen();
        break;
      case InputRequest::Screenshot:
        video.SaveScreenshot();
        break;
      case InputRequest::None:
        break;
    }
    return true;
  }
};

SdlHost::SdlHost(SdlOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->snapshots =
      std::make_unique<Snapshots>(impl_->options.snapshotDir, impl_->options.screenshotPath);
  impl_->feeder = std::move(impl_->options.keys);
  impl_->realKeys = impl_->feeder.Done();
  impl_->partner = impl_->feeder.partner();
  if (impl_->partner) {
    impl_->partner->SetWake([impl = impl_.get()] {
      std::lock_guard lock(impl->mutex);
      impl->wake.notify_all();
    });
  }
}

SdlHost::~SdlHost() {
  if (impl_->partner) impl_->partner->SetWake({});
}

void SdlHost::SetStatus(const std::string& text) {
  impl_->ShowTitle(std::string(kWindowTitle) + " - " + text);
}

bool SdlHost::Closing() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->quit;
}

std::string SdlHost::Open() {
  Impl& impl = *impl_;
  if (std::string error = impl.snapshots->Prepare(); !error.empty()) return error;
  // Only video and audio: joystick and haptic start-up can cost seconds.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::string("cannot open a window: ") + SDL_GetError() + "; try --headless";
  }
  impl.session.started = true;
  impl.wakeEvent = SDL_RegisterEvents(1);
  if (std::string error = impl.video.Open(impl.options.scale, impl.options.fullscreen);
      !error.empty()) {
    return error;
  }
  SDL_StartTextInput();
  if (!impl.options.mute) {
    const std::string error =
        impl.audio.Open([&impl] { return impl.Now(); }, [&impl] { impl.Wake(); });
    if (!error.empty()) ReportNoSound(error);
  }
  return "";
}

int SdlHost::Run(const std::function<GameEnd()>& game) {
  Impl& impl = *impl_;
  impl.audio.Resume();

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

  bool running = true;
  while (running && !impl.finished) {
    bool pending = false;
    {
      std::lock_guard lock(impl.mutex);
      pending = impl.framePending;
    }
    // Sleep on the event queue; wake for the next refresh only when a picture waits.
    const std::int64_t due = impl.lastPresent + impl.video.frameNs() - impl.Now();
    const int timeout =
        pending ? static_cast<int>(std::max<std::int64_t>(0, due / 1'000'000)) : kIdleWaitMs;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout)) {
      do {
        running = impl.HandleEvent(event) && running;
      } while (SDL_PollEvent(&event));
    }
    if (const std::string error = impl.audio.Tend(); !error.empty()) ReportNoSound(error);
    std::string title;
    bool retitle = false;
    ScreenImage frame;
    {
      std::lock_guard lock(impl.mutex);
      if (impl.titlePending) {
        title = impl.title;
        retitle = true;
        impl.titlePending = false;
      }
      if (impl.framePending && impl.Now() - impl.lastPresent >= impl.video.frameNs()) {
        frame = std::move(impl.published);
        impl.framePending = false;
        pending = true;
      } else {
        pending = false;
      }
    }
    if (retitle) impl.video.SetTitle(title);
    if (pending) {
      impl.video.Show(std::move(frame));
      impl.lastPresent = impl.Now();
    }
  }
  {
    std::lock_guard lock(impl.mutex);
    impl.quit = true;
  }
  impl.wake.notify_all();
  thread.join();
  impl.audio.Pause();
  if (!message.empty()) std::cerr << message << "\n";
  if (impl.partner && status != kExitNormal && running) {
    // The window stays, saying why, until the person has seen it.
    constexpr std::string_view kPrefix = "moonbarr: ";
    impl.video.SetTitle(std::string(kWindowTitle) + " - " +
                        (message.starts_with(kPrefix) ? message.substr(kPrefix.size()) : message));
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_KEYDOWN && impl.HandleEvent(event)) {
    }
  }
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
  if (impl.partner) {
    impl.partner->KeyWaitBegins();
    impl.SetBaseTitle(TurnTitle(impl.partner->seat(), state));
  }
  impl.computerAnswers = impl.feeder.ComputerAnswers();
  impl.personAnswers = impl.feeder.PersonAnswers();
  const bool comesOver = impl.feeder.KeyComesOver();
  impl.keysGoOver = comesOver && impl.personAnswers;
  const auto key = impl.feeder.Next();
  const auto typed = [&impl] { return impl.Interrupted() || !Keyboard().Empty(); };
  if (key && key->fromComputer) {
    // Typed when a person would have, unless the person's Esc or F1 comes first.
    std::unique_lock lock(impl.mutex);
    impl.wake.wait_until(lock, impl.start + std::chrono::nanoseconds(impl.Now() + key->thinkNs),
                         typed);
    if (impl.quit) throw ProgramExit(kExitNormal);
    if (Keyboard().Empty()) Keyboard().Push(key->key);
    return;
  }
  if (key) {
    impl.ShowTitle(impl.baseTitle + " - key: " + KeyName(key->key));
    impl.SleepOrQuit(impl.Now() + kKeyNameShownNs);
    impl.ShowTitle(impl.baseTitle);
    impl.realKeys = impl.feeder.Done();
    if (!comesOver) {
      Keyboard().Push(key->key);
      return;
    }
    impl.partner->Press(key->key);
  }
  std::unique_lock lock(impl.mutex);
  if (comesOver) {
    // The key comes from the other machine; the guest's own keys go to the host meanwhile.
    std::optional<KeyPress> over;
    impl.wake.wait(lock, [&] { return impl.quit || (over = impl.partner->Take()); });
    impl.keysGoOver = false;
    if (impl.quit) throw ProgramExit(kExitNormal);
    Keyboard().Push(*over);
    return;
  }
  impl.wake.wait(lock, typed);
  impl.EndIfInterrupted();
}

void SdlHost::ToneScheduled(const ToneEvent& tone) {
  impl_->audio.Schedule(tone);
}

void SdlHost::TonesCut(std::int64_t at) {
  impl_->audio.Cut(at);
}

}  // namespace moonbarr
