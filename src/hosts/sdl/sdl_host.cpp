#include "sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>

#include "audio.h"
#include "gamepads.h"
#include "hosting/host_effects.h"
#include "hosting/message_panel.h"
#include "hosting/play_session.h"
#include "hosting/stop_signal.h"
#include "input.h"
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
// A sleep shorter than this lasts this long. The flight pauses half a millisecond per step
// and its deadlines run on from one another, so the steps it owes then follow at once: the
// pace is kept, at an eighth of the wake-ups, lagging a few milliseconds at most (far less
// than a frame, and well within the pauses' own slack).
constexpr std::int64_t kShortestSleepNs = 4'000'000;
// How often SDL looks at the gamepads while one is plugged in: SDL reads them only when asked.
constexpr int kPadLookMs = 10;
// After an input device came or went, SDL looks for gamepads this often for this long, until
// it has seen to the device; where devices cannot be watched, it looks this often always.
constexpr std::int64_t kPadsSoughtNs = 250'000'000;
constexpr std::int64_t kPadsSoughtForNs = 2'000'000'000;
// How long the title tells of a gamepad that came or went.
constexpr std::int64_t kNoteShownNs = 3'000'000'000;
// How long a passing message stays in the picture's corner, from the first picture on, and
// the note that F12 opens the menu.
constexpr std::int64_t kMessageShownNs = 8'000'000'000;
constexpr std::int64_t kHintShownNs = 6'000'000'000;
// How long the message that ends the program waits for a key or a click.
constexpr std::int64_t kEndMessageNs = 10'000'000'000;
constexpr std::string_view kMenuHint = "F12: menu";
// How long a lost display waits for the game to stop before the program ends regardless.
constexpr auto kGameStopWait = std::chrono::seconds(2);

// SDL itself, shut down after every room has closed.
struct SdlLibrary {
  ~SdlLibrary() { SDL_Quit(); }
};

// Without the prefix every line of the program begins with.
std::string Unprefixed(const std::string& line) {
  constexpr std::string_view kPrefix = "moonbarr: ";
  return line.starts_with(kPrefix) ? line.substr(kPrefix.size()) : line;
}

}  // namespace

// The host joins three rooms (video, input, audio) and hands pictures, titles and keys
// between the game's thread and the main thread. Only the main thread touches the display;
// the game's thread wakes it through the input room's bell. The play session holds the
// rules; this is its effects and its clock.
struct SdlHost::Impl final : HostEffects, SessionClock {
  explicit Impl(SdlOptions given)
      : options(std::move(given)),
        video({options.scale, options.scale ? std::nullopt : options.settings.windowSize,
               options.settings.fullscreen, options.settings.integerScale}),
        snapshots(options.snapshotDir, options.screenshotPath),
        session(*this, *this, pads, options.settings, options.seed, std::move(options.keys)) {}

  SdlOptions options;
  const bool networked = options.keys.partner() != nullptr;  // before the session takes them
  Clock::time_point start = Clock::now();
  // Declared first, so that SDL shuts down after the rooms below.
  SdlLibrary library;
  Video video;
  Input input;
  Audio audio;
  Gamepads gamepads;
  PadBoard pads;

  // Shared by the game's thread and the main thread, under the mutex.
  std::mutex mutex;
  std::condition_variable wake;      // the game's thread waits on it
  std::condition_variable gameDone;  // a lost display waits on it
  std::atomic<bool> quit{false};
  bool woken = false;  // the game's thread is to look again
  bool gameRunning = false;
  bool framePending = false;
  ScreenImage published;
  bool titlePending = false;
  std::string title = kWindowTitle;
  std::optional<RumbleStrength> rumble;  // for the main thread to carry out

  // The game's thread only.
  std::optional<MachineView> machine;
  std::uint64_t publishedVersion = ~0ULL;
  std::int64_t lastPublish = -kPublishIntervalNs;
  Snapshots snapshots;

  // The main thread only.
  std::int64_t lastPresent = -1'000'000'000;
  bool shownFirstFrame = false;
  bool quitAsked = false;                // the menu's Quit
  std::int64_t padsLooked = 0;           // when SDL last looked for gamepads
  std::int64_t padsSoughtTill = 0;       // when it stops looking after a device came or went
  std::string gameTitle = kWindowTitle;  // the title as the game's thread last set it
  std::string note;                      // said after it for a moment
  std::int64_t noteUntil = 0;            // on the steady clock
  std::string titleShown;
  // The panels over the picture, of which the first there is shows: the pause menu, a passing
  // message, the note that F12 opens the menu. A message's or the note's time runs from the
  // first picture on.
  std::optional<TextPanel> menuPanel;
  std::optional<TextPanel> message;
  std::int64_t messageUntil = 0;
  std::int64_t hintUntil = 0;
  const TextPanel hint = CornerNote(kMenuHint);
  bool menuOpened = options.settings.menuOpened;  // F12 need not be named
  const TextPanel* panelShown = nullptr;
  WindowSize openedSize;
  std::vector<PadEvent> padEvents;

  // The game's clock: the steady clock's time since the start less the time the menu stood
  // open; while it is open, the moment it opened. Read by every thread.
  std::atomic<std::int64_t> pausedNs{0};
  std::atomic<std::int64_t> frozenAt{-1};

  PlaySession session;

  std::int64_t SteadyNow() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  }

  // SessionClock.
  std::int64_t Now() override {
    const std::int64_t frozen = frozenAt;
    return frozen >= 0 ? frozen : SteadyNow() - pausedNs;
  }
  void Rest(std::int64_t deadline) override {
    std::unique_lock lock(mutex);
    while (!quit && !woken && Now() < deadline) {
      if (frozenAt >= 0 || deadline == std::numeric_limits<std::int64_t>::max()) {
        wake.wait(lock);
      } else {
        wake.wait_until(lock, start + std::chrono::nanoseconds(deadline + pausedNs));
      }
    }
    woken = false;
    if (quit) throw ProgramExit(kExitNormal);
  }
  // Moves the game's clock on to the moment at once.
  void SkipTo(std::int64_t moment) {
    std::lock_guard lock(mutex);
    if (frozenAt >= 0) {
      frozenAt = std::max<std::int64_t>(frozenAt, moment);
    } else if (const std::int64_t ahead = moment - Now(); ahead > 0) {
      pausedNs -= ahead;
    }
  }
  // In a network game the main thread looks too: the other machine may have dropped out or
  // come back.
  void Wake() override {
    {
      std::lock_guard lock(mutex);
      woken = true;
      wake.notify_all();
    }
    if (networked) input.WakeMainThread();
  }

  // HostEffects, on the main thread but where they say otherwise.
  std::string SetSound(bool on, int volume) override {
    if (on && !audio.started()) {
      if (std::string error =
              audio.Open([this] { return Now(); }, [this] { input.WakeMainThread(); });
          !error.empty()) {
        return error;
      }
    }
    audio.SetVolume(on ? volume : 0);
    return "";
  }
  bool SetFullscreen(bool on) override {
    if (video.fullscreen() != on) {
      video.ToggleFullscreen();
      lastPresent = SteadyNow();
    }
    return video.fullscreen();
  }
  void SetIntegerScale(bool on) override { video.SetIntegerScale(on); }
  std::string SaveScreenshot(const std::string& folder) override {
    return video.SaveScreenshot(folder);
  }
  void ShowPanel(const TextPanel& panel) override {
    menuPanel = panel;
    panelShown = nullptr;
    Arrange();
  }
  void HidePanel() override {
    menuPanel.reset();
    Arrange();
  }
  void FreezeClock() override {
    {
      std::lock_guard lock(mutex);
      frozenAt = SteadyNow() - pausedNs;
    }
    audio.StandStill(true);
  }
  void ThawClock() override {
    audio.StandStill(false);
    std::lock_guard lock(mutex);
    pausedNs = SteadyNow() - frozenAt;
    frozenAt = -1;
    wake.notify_all();
  }
  void KeepSetting(Setting which, const Settings& now) override {
    menuOpened = now.menuOpened;
    if (options.remember) options.remember(which, now);
  }
  void ShowStatus(const std::string& status) override {
    {
      std::lock_guard lock(mutex);
      title = std::string(kWindowTitle) + (status.empty() ? "" : " - " + status);
      titlePending = true;
    }
    input.WakeMainThread();
  }
  void ShowNote(const std::string& text) override {
    note = text;
    noteUntil = SteadyNow() + kNoteShownNs;
    Retitle();
  }
  void Say(const std::string& line) override {
    std::cerr << line << "\n";
    Tell(line);
  }
  void Rumble(const RumbleStrength& strength) override {
    {
      std::lock_guard lock(mutex);
      rumble = strength;
    }
    input.WakeMainThread();
  }
  void Quit() override { quitAsked = true; }

  // Game thread: hands the screen to the main thread if it changed and is due.
  void Publish(bool force) {
    if (!machine) return;
    const std::uint64_t version = machine->screenVersion();
    const std::int64_t now = Now();
    if (version == publishedVersion || (!force && now - lastPublish < kPublishIntervalNs)) return;
    ScreenImage image = machine->Capture();
    bool waiting = false;  // the main thread already waits to show a picture
    {
      std::lock_guard lock(mutex);
      published = std::move(image);
      waiting = framePending;
      framePending = true;
    }
    publishedVersion = version;
    lastPublish = now;
    if (!waiting) input.WakeMainThread();
  }

  // Any thread: ends the game at its next wait and waits, a while at most, until it has.
  void StopGame() {
    std::unique_lock lock(mutex);
    quit = true;
    wake.notify_all();
    gameDone.wait_for(lock, kGameStopWait, [this] { return !gameRunning; });
  }

  // Main thread: a line the program says shows in the picture's corner for a while.
  void Tell(const std::string& line) {
    message = CornerNote(Unprefixed(line));
    panelShown = nullptr;
    messageUntil = shownFirstFrame ? SteadyNow() + kMessageShownNs : 0;
    Arrange();
  }

  // Main thread: shows the first panel there is, once its time has come, and drops those
  // whose time is up.
  void Arrange() {
    const std::int64_t now = SteadyNow();
    if (message && messageUntil > 0 && now >= messageUntil) message.reset();
    const bool hinted = shownFirstFrame && now < hintUntil && !menuOpened;
    const TextPanel* wanted = menuPanel                    ? &*menuPanel
                              : message && shownFirstFrame ? &*message
                              : hinted                     ? &hint
                                                           : nullptr;
    if (wanted == panelShown) return;
    if (wanted) {
      video.ShowPanel(*wanted);
    } else {
      video.HidePanel();
    }
    panelShown = wanted;
    lastPresent = now;
  }

  // Main thread: the title as the game and the session have it, for a moment a note, and
  // F12 until the menu has been opened.
  void Retitle() {
    std::string shown = gameTitle;
    if (!note.empty() && SteadyNow() < noteUntil) shown += " - " + note;
    if (!menuOpened) shown += " - " + std::string(kMenuHint);
    if (shown != titleShown) video.SetTitle(shown);
    titleShown = shown;
  }

  // Main thread: returns false when the program is to end.
  bool HandleEvent(const SDL_Event& event) {
    if (gamepads.Handle(event, SteadyNow(), pads, padEvents)) {
      TellPads();
      return !quitAsked;
    }
    switch (const InputRequest request = input.Handle(event, session)) {
      case InputRequest::Quit:
        return false;
      case InputRequest::Redraw:
      case InputRequest::Resized:
        // A window shown before its first picture has nothing to show again, and the
        // picture goes out as soon as it comes.
        if (video.Refresh(request == InputRequest::Resized)) lastPresent = SteadyNow();
        break;
      case InputRequest::None:
        break;
    }
    return !quitAsked;
  }

  // Main thread: what the gamepads did goes to the session.
  void TellPads() {
    if (padEvents.empty()) return;
    session.PadEvents(padEvents);
    padEvents.clear();
  }
};

SdlHost::SdlHost(SdlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SdlHost::~SdlHost() {
  OnDisplayLost({});
}

void SdlHost::ShowStatus(const std::string& text) {
  impl_->ShowStatus(text);
}

bool SdlHost::Closing() const {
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
  // Inside Xlib, on the main thread: the game stops before the program ends, so that nothing
  // draws on while the program goes.
  OnDisplayLost([&impl] {
    impl.StopGame();
    std::cerr << "moonbarr: lost the connection to the display\n";
    std::_Exit(kExitCannotRun);
  });
  if (std::string error = impl.video.Open(); !error.empty()) return error;
  if (std::string error = impl.input.Open(impl.video.window()); !error.empty()) return error;
  SDL_StartTextInput();
  if (const Settings settings = impl.session.settings(); settings.sound) {
    // The sound system starts when the first tone comes, after the first picture.
    impl.audio.OpenAtFirstTone([&impl] { return impl.Now(); },
                               [&impl] { impl.input.WakeMainThread(); });
    impl.audio.SetVolume(settings.volume);
  }
  impl.openedSize = impl.video.windowedSize();
  if (!impl.options.notice.empty()) impl.Tell(impl.options.notice);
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
    impl.input.WakeMainThread();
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
    // (in whole milliseconds rounded up, so as not to spin through the last one), for a held
    // direction's repeat, for a note's end, and to look at the gamepads while one is plugged
    // in or one may be coming. With nothing to do it sleeps until woken.
    const std::int64_t now = impl.SteadyNow();
    std::optional<std::int64_t> wakeAt;
    const auto wakeBy = [&wakeAt](std::int64_t at) { wakeAt = std::min(wakeAt.value_or(at), at); };
    if (pending) wakeBy(impl.lastPresent + impl.video.frameNs());
    if (const auto repeat = impl.pads.NextRepeat()) wakeBy(*repeat);
    if (impl.noteUntil > now) wakeBy(impl.noteUntil);
    if (impl.message && impl.messageUntil > now) wakeBy(impl.messageUntil);
    if (impl.panelShown == &impl.hint) wakeBy(impl.hintUntil);
    if (impl.input.DevicesChanged()) impl.padsSoughtTill = now + kPadsSoughtForNs;
    const bool seekPads = impl.gamepads.open() && impl.gamepads.count() == 0 &&
                          (!impl.input.watchesDevices() || now < impl.padsSoughtTill);
    if (seekPads) wakeBy(impl.padsLooked + kPadsSoughtNs);
    int timeoutMs =
        wakeAt ? static_cast<int>((std::max<std::int64_t>(0, *wakeAt - now) + 999'999) / 1'000'000)
               : -1;
    if (impl.gamepads.count() > 0) {
      timeoutMs = timeoutMs < 0 ? kPadLookMs : std::min(timeoutMs, kPadLookMs);
    }
    // Without a pad SDL looks for one only now and then: each look costs.
    const bool lookAtPads =
        impl.gamepads.open() &&
        (impl.gamepads.count() > 0 || (seekPads && now - impl.padsLooked >= kPadsSoughtNs));
    if (lookAtPads) impl.padsLooked = now;
    impl.input.Wait(timeoutMs, lookAtPads);
    SDL_Event event;
    while (running && impl.input.Next(event)) running = impl.HandleEvent(event);
    impl.pads.Repeat(impl.SteadyNow(), impl.padEvents);
    impl.TellPads();
    impl.session.LookAtPartner();
    running = running && !impl.quitAsked;

    std::optional<RumbleStrength> rumble;
    ScreenImage frame;
    {
      std::lock_guard lock(impl.mutex);
      if (impl.titlePending) {
        impl.gameTitle = impl.title;
        impl.titlePending = false;
      }
      rumble.swap(impl.rumble);
      pending = impl.framePending && impl.SteadyNow() - impl.lastPresent >= impl.video.frameNs();
      if (pending) {
        frame = std::move(impl.published);
        impl.framePending = false;
      }
    }
    impl.Retitle();
    impl.Arrange();
    if (rumble) impl.gamepads.Rumble(*rumble);
    bool firstFrame = false;
    if (pending) {
      impl.video.Show(std::move(frame));
      impl.lastPresent = impl.SteadyNow();
      firstFrame = !impl.shownFirstFrame;
      impl.shownFirstFrame = true;
    }
    // The sound once the first picture is up, before the game controllers, whose start
    // takes seconds on some machines: the first tones must not wait for them.
    if (impl.shownFirstFrame) {
      if (const std::string error = impl.audio.LookAfterDevice(); !error.empty()) {
        impl.Say("moonbarr: no sound: " + error);
      }
    }
    if (firstFrame) {
      impl.gamepads.Open();
      impl.hintUntil = impl.lastPresent + kHintShownNs;
      if (impl.message) impl.messageUntil = impl.lastPresent + kMessageShownNs;
      impl.Arrange();
    }
  }
  impl.session.CloseMenu();
  if (const WindowSize size = impl.video.windowedSize(); size != impl.openedSize) {
    impl.session.WindowSized(size);
  }
  impl.StopGame();
  thread.join();
  impl.audio.Pause();
  if (!message.empty()) std::cerr << message << "\n";
  if (status != kExitNormal && !message.empty() && running && !StopRequested()) {
    // The window stays, saying why in its picture and its title, until the person has seen
    // it: a key, a click or a button, the window closed, a stop signal, or a while.
    impl.video.SetTitle(std::string(kWindowTitle) + " - " + Unprefixed(message));
    impl.video.ShowPanel(MessagePanel("Moonbarr: the game ends", Unprefixed(message),
                                      "A key or a click closes the window, or it closes by "
                                      "itself in " +
                                          std::to_string(kEndMessageNs / 1'000'000'000) +
                                          " seconds."));
    const std::int64_t until = impl.SteadyNow() + kEndMessageNs;
    while (running && !StopRequested() && impl.SteadyNow() < until) {
      impl.input.Wait(static_cast<int>((until - impl.SteadyNow() + 999'999) / 1'000'000), false);
      SDL_Event event;
      while (running && impl.input.Next(event)) {
        running = event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN &&
                  event.type != SDL_CONTROLLERBUTTONDOWN && impl.HandleEvent(event);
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
  if (impl.session.CatchingUp()) {
    // A player who came back replays the game so far at once, as a headless run does: the
    // game's clock skips its pauses, and the picture is shown at each key wait.
    impl.SkipTo(deadline);
    if (impl.quit) throw ProgramExit(kExitNormal);
    impl.session.CheckPartner();
    return;
  }
  const std::int64_t now = impl.Now();
  impl.Publish(deadline - now >= kLongWaitNs);
  // A deadline already passed costs no call into the kernel.
  const std::int64_t until = deadline > now ? std::max(deadline, now + kShortestSleepNs) : deadline;
  while (impl.Now() < until) {
    impl.Rest(until);
    impl.session.CheckPartner();
  }
  if (impl.quit) throw ProgramExit(kExitNormal);
  impl.session.CheckPartner();
}

void SdlHost::WaitForKey(const KeyWaitInfo& wait) {
  Impl& impl = *impl_;
  const std::int64_t began = impl.Now();
  impl.Publish(true);
  if (impl.machine) impl.snapshots.KeyWait(*impl.machine);
  impl.session.WaitForKey(wait, began);
}

void SdlHost::ShellLanded(Impact impact) {
  impl_->session.ShellLanded(impact);
}

void SdlHost::MachineStarted(const MachineView& machine) {
  impl_->machine = machine;
  impl_->session.MachineStarted(machine);
}

void SdlHost::MachineStopped() {
  Impl& impl = *impl_;
  impl.session.MachineStopped();
  if (impl.machine) impl.snapshots.RunEnded(*impl.machine);
  impl.machine.reset();
}

void SdlHost::ToneScheduled(const ToneEvent& tone) {
  impl_->audio.Schedule(tone);
}

void SdlHost::TonesCut(std::int64_t at) {
  impl_->audio.SilenceFrom(at);
}

}  // namespace moonbarr
