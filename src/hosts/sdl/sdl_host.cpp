#include "sdl_host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "audio.h"
#include "hosting/key_feeder.h"
#include "hosting/partner.h"
#include "hosting/stop_signal.h"
#include "input.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "pictures/snapshots.h"
#include "video.h"
#include "x11.h"

namespace moonbarr {

namespace {

using Clock = std::chrono::steady_clock;

// The game hands over a changed picture at most this often while it is busy...
constexpr std::int64_t kPublishIntervalNs = 8'000'000;
// ...and always before a wait at least this long.
constexpr std::int64_t kLongWaitNs = 4'000'000;
constexpr std::int64_t kKeyNameShownNs = 300'000'000;
// A sleep shorter than this lasts this long. The flight pauses half a millisecond per step
// and its deadlines run on from one another, so the steps it owes then follow at once: the
// pace is kept, at an eighth of the wake-ups, lagging a few milliseconds at most (far less
// than a frame, and well within the pauses' own slack).
constexpr std::int64_t kShortestSleepNs = 4'000'000;
// How long the main thread sleeps with nothing to do before it looks round again.
constexpr int kIdleWaitMs = 250;
// How long a lost display waits for the game to stop before the program ends regardless.
constexpr auto kGameStopWait = std::chrono::seconds(2);
// The keys a person may still type while the computer aims.
constexpr KeyPress kEscKey{kCodeEsc, 0};
constexpr KeyPress kF1Key{0, kScanF1};

// The game plays on silently.
void ReportNoSound(const std::string& error) {
  std::cerr << "moonbarr: no sound: " << error << "\n";
}

// SDL itself, shut down after every room has closed.
struct SdlSession {
  ~SdlSession() { SDL_Quit(); }
};

}  // namespace

// The host joins three rooms (video, input, audio) and hands pictures, titles and keys
// between the game's thread and the main thread. Only the main thread touches the display;
// the game's thread wakes it through the input room's bell.
struct SdlHost::Impl {
  explicit Impl(SdlOptions given)
      : options(std::move(given)),
        video({options.scale, options.settings.windowSize, options.settings.fullscreen,
               options.settings.integerScale}),
        feeder(std::move(options.keys)),
        snapshots(options.snapshotDir, options.screenshotPath),
        partner(feeder.partner()) {
    realKeys = feeder.Done();
  }

  SdlOptions options;
  Clock::time_point start = Clock::now();
  // Declared first, so that SDL shuts down after the rooms below.
  SdlSession session;
  Video video;
  Input input;
  Audio audio;

  // Shared by the game's thread and the main thread, under the mutex.
  std::mutex mutex;
  std::condition_variable wake;      // the game's thread waits on it
  std::condition_variable gameDone;  // a lost display waits on it
  bool quit = false;
  bool gameRunning = false;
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

  // The game's thread only.
  std::uint64_t publishedVersion = ~0ULL;
  std::int64_t lastPublish = -kPublishIntervalNs;
  KeyFeeder feeder;
  Snapshots snapshots;
  std::string baseTitle = kWindowTitle;  // the title when no scripted key is named in it

  // The other machine in a network game, set once before the game's thread starts.
  Partner* partner = nullptr;

  // The main thread only.
  std::int64_t lastPresent = -1'000'000'000;

  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  }

  // Game thread: hands the screen to the main thread if it changed and is due.
  void Publish(bool force) {
    const std::uint64_t version = ScreenVersion();
    const std::int64_t now = Now();
    if (version == publishedVersion || (!force && now - lastPublish < kPublishIntervalNs)) return;
    ScreenImage image = CaptureScreen();
    bool waiting = false;  // the main thread already waits to show a picture
    {
      std::lock_guard lock(mutex);
      published = std::move(image);
      waiting = framePending;
      framePending = true;
    }
    publishedVersion = version;
    lastPublish = now;
    if (!waiting) input.Ring();
  }

  void ShowTitle(const std::string& text) {
    {
      std::lock_guard lock(mutex);
      title = text;
      titlePending = true;
    }
    input.Ring();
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

  // Game thread: sleeps until the deadline or until the program is to end.
  void SleepOrQuit(std::int64_t deadline) {
    std::unique_lock lock(mutex);
    // A deadline already passed costs no call into the kernel.
    if (deadline > Now()) {
      wake.wait_until(lock, start + std::chrono::nanoseconds(deadline),
                      [this] { return Interrupted(); });
    }
    EndIfInterrupted();
  }

  // Main thread: what the keyboard typed. While the computer answers, only Esc and F1 act;
  // in a network game, only at the person's own waits.
  void Type(const KeyPress& key) {
    if (!realKeys || !personAnswers) return;
    if (computerAnswers && !(key == kEscKey || key == kF1Key)) return;
    if (keysGoOver) {
      partner->Press(key);
      return;
    }
    Keyboard().Push(key);
    std::lock_guard lock(mutex);
    wake.notify_all();
  }

  // Any thread: ends the game at its next wait and waits, a while at most, until it has.
  void StopGame() {
    std::unique_lock lock(mutex);
    quit = true;
    wake.notify_all();
    gameDone.wait_for(lock, kGameStopWait, [this] { return !gameRunning; });
  }

  // Main thread: returns false when the program is to end.
  bool HandleEvent(const SDL_Event& event) {
    switch (input.Handle(event, [this](const KeyPress& key) { Type(key); })) {
      case InputRequest::Quit:
        return false;
      case InputRequest::Redraw:
        video.Refresh(false);
        lastPresent = Now();
        break;
      case InputRequest::Resized:
        video.Refresh(true);
        lastPresent = Now();
        break;
      case InputRequest::ToggleFullscreen:
        video.ToggleFullscreen();
        lastPresent = Now();
        break;
      case InputRequest::Screenshot:
        std::cerr << video.SaveScreenshot(ScreenshotFolder(options.settings.screenshots)) << "\n";
        break;
      case InputRequest::Menu:
        break;
      case InputRequest::None:
        break;
    }
    return true;
  }
};

namespace {

// The open host's way to stop its game.
std::function<void()> stopOpenGame;

// Inside Xlib, on the main thread: the game stops before the program ends, so that nothing
// draws on while the program goes.
void DisplayLost() {
  if (stopOpenGame) stopOpenGame();
  std::cerr << "moonbarr: lost the connection to the display\n";
  std::_Exit(kExitCannotRun);
}

}  // namespace

SdlHost::SdlHost(SdlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  if (impl_->partner) {
    impl_->partner->SetWake([impl = impl_.get()] {
      std::lock_guard lock(impl->mutex);
      impl->wake.notify_all();
    });
  }
}

SdlHost::~SdlHost() {
  stopOpenGame = nullptr;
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
  if (std::string error = impl.snapshots.Prepare(); !error.empty()) return error;
  // Signals are the program's own (InstallStopSignals): SDL must neither take them nor, at
  // its shutdown, hand them back to the default that kills.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Standard error holds the program's own lines: SDL's notes stay off it, and what fails
  // reaches the program through SDL_GetError.
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  stopOpenGame = [&impl] { impl.StopGame(); };
  OnDisplayLost(DisplayLost);
  if (std::string error = impl.video.Open(); !error.empty()) return error;
  if (std::string error = impl.input.Open(impl.video.window()); !error.empty()) return error;
  SDL_StartTextInput();
  if (impl.options.settings.sound) {
    const std::string error =
        impl.audio.Open([&impl] { return impl.Now(); }, [&impl] { impl.input.Ring(); });
    if (!error.empty()) ReportNoSound(error);
  }
  return "";
}

int SdlHost::Run(const std::function<GameEnd()>& game) {
  Impl& impl = *impl_;
  impl.audio.Resume();

  int status = kExitNormal;
  std::string message;
  impl.gameRunning = true;
  std::thread thread([&] {
    try {
      const GameEnd end = game();
      status = end.status;
      message = end.message;
    } catch (const std::exception& error) {
      status = kExitCannotRun;
      message = std::string("moonbarr: ") + error.what();
    }
    {
      std::lock_guard lock(impl.mutex);
      impl.gameRunning = false;
    }
    impl.gameDone.notify_all();
    impl.input.Ring();
  });

  bool running = true;  // until the window is closed
  while (running && !StopRequested()) {
    bool pending = false;
    {
      std::lock_guard lock(impl.mutex);
      if (!impl.gameRunning) break;
      pending = impl.framePending;
    }
    // Sleep until something happens; wake for the next refresh only when a picture waits
    // (in whole milliseconds rounded up, so as not to spin through the last one).
    const std::int64_t due = impl.lastPresent + impl.video.frameNs() - impl.Now();
    impl.input.Wait(pending
                        ? static_cast<int>((std::max<std::int64_t>(0, due) + 999'999) / 1'000'000)
                        : kIdleWaitMs,
                    false);
    SDL_Event event;
    while (running && impl.input.Next(event)) running = impl.HandleEvent(event);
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
      pending = impl.framePending && impl.Now() - impl.lastPresent >= impl.video.frameNs();
      if (pending) {
        frame = std::move(impl.published);
        impl.framePending = false;
      }
    }
    if (retitle) impl.video.SetTitle(title);
    if (pending) {
      impl.video.Show(std::move(frame));
      impl.lastPresent = impl.Now();
    }
  }
  impl.StopGame();
  thread.join();
  impl.audio.Pause();
  if (!message.empty()) std::cerr << message << "\n";
  if (impl.partner && status != kExitNormal && running && !StopRequested()) {
    // The window stays, saying why, until the person has seen it: a key, the window closed
    // or a stop signal.
    constexpr std::string_view kPrefix = "moonbarr: ";
    impl.video.SetTitle(std::string(kWindowTitle) + " - " +
                        (message.starts_with(kPrefix) ? message.substr(kPrefix.size()) : message));
    while (running && !StopRequested()) {
      impl.input.Wait(kIdleWaitMs, false);
      SDL_Event event;
      while (running && impl.input.Next(event)) {
        running = event.type != SDL_KEYDOWN && impl.HandleEvent(event);
      }
    }
  }
  if (status == kExitNormal) {
    const std::string error = impl.snapshots.SaveScreenshot();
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
  const std::int64_t now = impl.Now();
  impl.Publish(deadline - now >= kLongWaitNs);
  impl.SleepOrQuit(deadline > now ? std::max(deadline, now + kShortestSleepNs) : deadline);
}

void SdlHost::WaitForKey() {
  Impl& impl = *impl_;
  impl.Publish(true);
  impl.snapshots.KeyWait();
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
