#include "sdl/sdl_host.h"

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
#include "gamepads.h"
#include "hosting/command_line.h"
#include "hosting/key_feeder.h"
#include "hosting/pad_mapping.h"
#include "hosting/partner.h"
#include "hosting/pause_menu.h"
#include "hosting/stop_signal.h"
#include "input.h"
#include "key_mapping.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "pictures/snapshots.h"
#include "shot/shot.h"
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
// How often SDL looks at the gamepads while one is plugged in: SDL reads them only when asked.
constexpr int kPadLookMs = 10;
// How often SDL looks for a gamepad being plugged in while none is.
constexpr std::int64_t kPadsSoughtNs = 250'000'000;
// How long the title tells of a gamepad that came or went.
constexpr std::int64_t kNoteShownNs = 3'000'000'000;
// How long a lost display waits for the game to stop before the program ends regardless.
constexpr auto kGameStopWait = std::chrono::seconds(2);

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
        video({options.scale, options.scale ? std::nullopt : options.settings.windowSize,
               options.settings.fullscreen, options.settings.integerScale}),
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
  Gamepads gamepads;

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
  // The key wait the game is at, for the gamepads: what their buttons mean and whose count.
  std::atomic<KeyWait> keyWait{KeyWait::None};
  std::atomic<int> currentPlayer{1};
  // The opponent chosen in the menu (the computer's guns and level), until the game's thread
  // takes it at a key wait.
  std::optional<std::pair<std::string, int>> newOpponent;
  // What the last shell did, until the main thread has the gamepads rumble.
  std::optional<Impact> impact;

  // The game's thread only.
  std::uint64_t publishedVersion = ~0ULL;
  std::int64_t lastPublish = -kPublishIntervalNs;
  KeyFeeder feeder;
  Snapshots snapshots;
  std::string baseTitle = kWindowTitle;  // the title when no scripted key is named in it
  int impactsSeen = 0;

  // The other machine in a network game, set once before the game's thread starts.
  Partner* partner = nullptr;

  // The main thread only.
  std::int64_t lastPresent = -1'000'000'000;
  bool shownFirstFrame = false;
  std::int64_t padsLooked = 0;  // when SDL last looked at the gamepads
  std::optional<PauseMenu> menu;
  std::string gameTitle = kWindowTitle;  // the title as the game's thread last set it
  std::string note;                      // said after it for a moment
  std::int64_t noteUntil = 0;            // on the steady clock
  std::string titleShown;
  WindowSize openedSize;
  std::vector<PadEvent> padEvents;

  // The game's clock: the steady clock's time since the start less the time the menu stood
  // open; while it is open, the moment it opened. Read by every thread.
  std::atomic<std::int64_t> pausedNs{0};
  std::atomic<std::int64_t> frozenAt{-1};

  std::int64_t SteadyNow() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  }
  std::int64_t Now() const {
    const std::int64_t frozen = frozenAt;
    return frozen >= 0 ? frozen : SteadyNow() - pausedNs;
  }

  // Game thread, mutex held: waits until the game's clock reaches deadline or done() holds;
  // while the clock stands still, until it runs again.
  template <class Done>
  void WaitForGameTime(std::unique_lock<std::mutex>& lock, std::int64_t deadline, Done done) {
    while (!done() && Now() < deadline) {
      if (frozenAt >= 0) {
        wake.wait(lock);
      } else {
        wake.wait_until(lock, start + std::chrono::nanoseconds(deadline + pausedNs));
      }
    }
  }

  // Main thread: the game's clock stands still, or runs on from where it stood.
  void Freeze() {
    std::lock_guard lock(mutex);
    frozenAt = SteadyNow() - pausedNs;
  }
  void Thaw() {
    std::lock_guard lock(mutex);
    pausedNs = SteadyNow() - frozenAt;
    frozenAt = -1;
    wake.notify_all();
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
    if (deadline > Now()) WaitForGameTime(lock, deadline, [this] { return Interrupted(); });
    EndIfInterrupted();
  }

  // Game thread: a shell that came down since the last look has the gamepads rumble.
  void NoteImpact() {
    if (state.impacts == impactsSeen) return;
    impactsSeen = state.impacts;
    {
      std::lock_guard lock(mutex);
      impact = LastImpact(state);
    }
    input.Ring();
  }

  // Game thread: the opponent chosen in the menu plays from now on.
  void TakeOpponent() {
    std::optional<std::pair<std::string, int>> chosen;
    {
      std::lock_guard lock(mutex);
      chosen.swap(newOpponent);
    }
    if (!chosen) return;
    std::optional<Computer> computer;
    if (const auto levels = ComputerLevelsFor(chosen->first, chosen->second)) {
      computer.emplace(*levels, options.seed);
    }
    feeder.SetComputer(std::move(computer));
  }

  // Game thread: answers the key wait the game is at. Returns false when the person was
  // waited for and the menu chose a new opponent meanwhile: the wait is to be answered anew.
  bool AnswerKeyWait();

  // Main thread: what the keyboard typed. While the computer answers, only Esc and F1 act;
  // in a network game, only at the person's own waits.
  void Type(const KeyPress& key) {
    if (!realKeys || !personAnswers) return;
    if (computerAnswers && !ActsInComputersTurn(key)) return;
    if (const int speed = ChosenSpeed(keyWait, key); speed && speed != options.settings.speed) {
      options.settings.speed = speed;
      Remember(Setting::kSpeed);
    }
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

  // Main thread: the settings file keeps a setting the player changed.
  void Remember(Setting which) {
    if (options.remember) options.remember(which, options.settings);
  }

  // Main thread: the title as the game has it; at the speed question with a gamepad, the
  // speed its A gives; for a moment, a gamepad that came or went.
  void Retitle() {
    std::string title = gameTitle;
    if (keyWait == KeyWait::SpeedQuestion && gamepads.count() > 0) {
      title += " - gamepad: A for speed " + std::to_string(options.settings.speed) +
               ", the shoulders change it";
    }
    if (!note.empty() && SteadyNow() < noteUntil) title += " - " + note;
    if (title != titleShown) video.SetTitle(title);
    titleShown = title;
  }
  void Note(std::string text) {
    note = std::move(text);
    noteUntil = SteadyNow() + kNoteShownNs;
    Retitle();
  }

  // Main thread: the menu over the picture, and the game's clock and sound standing still.
  void OpenMenu() {
    Freeze();
    audio.Hold(true);
    gamepads.Release();
    std::string fixed;
    if (partner) {
      fixed = "Not in a network game.";
    } else if (!realKeys) {
      fixed = "Not while the keys are replayed.";
    }
    menu.emplace(options.settings, fixed);
    video.ShowPanel(menu->Panel());
    lastPresent = SteadyNow();
  }
  void CloseMenu() {
    menu.reset();
    gamepads.Release();
    video.HidePanel();
    lastPresent = SteadyNow();
    audio.Hold(false);
    Thaw();
  }

  // Main thread: a setting the menu changed takes effect and is kept.
  void Apply(Setting which, const Settings& now) {
    options.settings = now;
    switch (which) {
      case Setting::kSound:
      case Setting::kVolume:
        if (now.sound && !audio.started()) {
          const std::string error = audio.Open([this] { return Now(); }, [this] { input.Ring(); });
          if (!error.empty()) ReportNoSound(error);
        }
        audio.SetVolume(now.sound ? now.volume : 0);
        break;
      case Setting::kFullscreen:
        if (video.fullscreen() != now.fullscreen) video.ToggleFullscreen();
        break;
      case Setting::kIntegerScale:
        video.SetIntegerScale(now.integerScale);
        break;
      case Setting::kComputer:
      case Setting::kLevel: {
        std::lock_guard lock(mutex);
        newOpponent.emplace(now.computer, now.level);
        wake.notify_all();
        break;
      }
      case Setting::kWindowSize:
      case Setting::kScreenshots:
      case Setting::kRumble:
      case Setting::kSpeed:
        break;
    }
    Remember(which);
  }

  // Main thread: what the window shows is saved; returns the line that says where.
  std::string SaveScreenshot() {
    const std::string line = video.SaveScreenshot(ScreenshotFolder(options.settings.screenshots));
    if (!line.empty()) std::cerr << line << "\n";
    return line;
  }

  // Main thread: a key of the open menu; returns false when the program is to end.
  bool MenuPress(MenuKey key) {
    const MenuCommand command = menu->Press(key);
    switch (command.kind) {
      case MenuCommand::Kind::kNone:
        break;
      case MenuCommand::Kind::kClose:
        CloseMenu();
        return true;
      case MenuCommand::Kind::kChanged:
        Apply(command.setting, menu->settings());
        break;
      case MenuCommand::Kind::kScreenshot: {
        constexpr std::string_view kPrefix = "moonbarr: ";
        const std::string line = SaveScreenshot();
        menu->SetNote(line.starts_with(kPrefix) ? line.substr(kPrefix.size()) : line);
        break;
      }
      case MenuCommand::Kind::kQuit:
        CloseMenu();
        return false;
    }
    video.ShowPanel(menu->Panel());
    return true;
  }

  // Main thread: a press of a gamepad's control; returns false when the program is to end.
  bool PadPress(int slot, PadControl control) {
    if (menu) {
      const auto key = PadMenuKey(control);
      return !key || MenuPress(*key);
    }
    const KeyWait wait = keyWait;
    if (!PadCounts(slot, gamepads.count() >= 2, wait, currentPlayer)) return true;
    const PadAction action = MapPadControl(control, wait, options.settings.speed);
    switch (action.kind) {
      case PadAction::Kind::kNone:
        break;
      case PadAction::Kind::kKey:
        Type(action.key);
        break;
      case PadAction::Kind::kMenu:
        OpenMenu();
        break;
      case PadAction::Kind::kSlower:
      case PadAction::Kind::kFaster:
        options.settings.speed = SteppedSpeed(options.settings.speed, action.kind);
        Remember(Setting::kSpeed);
        Retitle();
        break;
    }
    return true;
  }

  // Main thread: what the gamepads did; returns false when the program is to end.
  bool PadEvents() {
    bool running = true;
    for (const PadEvent& event : padEvents) {
      if (event.kind == PadEvent::Kind::kPress) {
        running = running && PadPress(event.slot, event.control);
      } else {
        Note(PadNote(event));
      }
    }
    padEvents.clear();
    return running;
  }

  // Main thread: the player switched fullscreen with F11 or Alt+Enter.
  void ToggleFullscreen() {
    video.ToggleFullscreen();
    lastPresent = SteadyNow();
    options.settings.fullscreen = video.fullscreen();
    Remember(Setting::kFullscreen);
    if (menu) {
      menu->Update(options.settings);
      video.ShowPanel(menu->Panel());
    }
  }

  // Main thread: returns false when the program is to end.
  bool HandleEvent(const SDL_Event& event) {
    if (gamepads.Handle(event, SteadyNow(), padEvents)) return PadEvents();
    if (menu && event.type == SDL_TEXTINPUT) return true;
    if (menu && event.type == SDL_KEYDOWN) {
      // The menu takes the keys, but for the window's own.
      const KeyAction::Kind kind = MapKeyDown(event.key.keysym, event.key.repeat != 0).kind;
      if (kind != KeyAction::Kind::ToggleFullscreen && kind != KeyAction::Kind::Screenshot) {
        input.Swallow();
        if (kind == KeyAction::Kind::Menu) return MenuPress(MenuKey::kClose);
        if (const auto key = MapMenuKey(event.key.keysym)) return MenuPress(*key);
        return true;
      }
    }
    switch (input.Handle(event, [this](const KeyPress& key) { Type(key); })) {
      case InputRequest::Quit:
        return false;
      case InputRequest::Redraw:
        video.Refresh(false);
        lastPresent = SteadyNow();
        break;
      case InputRequest::Resized:
        video.Refresh(true);
        lastPresent = SteadyNow();
        break;
      case InputRequest::ToggleFullscreen:
        ToggleFullscreen();
        break;
      case InputRequest::Screenshot:
        SaveScreenshot();
        break;
      case InputRequest::Menu:
        OpenMenu();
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
    if (error.empty()) {
      impl.audio.SetVolume(impl.options.settings.volume);
    } else {
      ReportNoSound(error);
    }
  }
  impl.openedSize = impl.video.windowedSize();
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
    // (in whole milliseconds rounded up, so as not to spin through the last one), for a held
    // direction's repeat, and to look at the gamepads while one is plugged in.
    const std::int64_t now = impl.SteadyNow();
    std::int64_t wakeAt = pending ? impl.lastPresent + impl.video.frameNs()
                                  : now + std::int64_t{kIdleWaitMs} * 1'000'000;
    if (const auto repeat = impl.gamepads.NextRepeat()) wakeAt = std::min(wakeAt, *repeat);
    if (impl.noteUntil > now) wakeAt = std::min(wakeAt, impl.noteUntil);
    int timeoutMs =
        static_cast<int>((std::max<std::int64_t>(0, wakeAt - now) + 999'999) / 1'000'000);
    if (impl.gamepads.count() > 0) timeoutMs = std::min(timeoutMs, kPadLookMs);
    // Without a pad SDL looks for one being plugged in only now and then: each look costs.
    const bool lookAtPads = impl.gamepads.open() &&
                            (impl.gamepads.count() > 0 || now - impl.padsLooked >= kPadsSoughtNs);
    if (lookAtPads) impl.padsLooked = now;
    impl.input.Wait(timeoutMs, lookAtPads);
    SDL_Event event;
    while (running && impl.input.Next(event)) running = impl.HandleEvent(event);
    impl.gamepads.Repeat(impl.SteadyNow(), impl.padEvents);
    running = impl.PadEvents() && running;
    if (const std::string error = impl.audio.Tend(); !error.empty()) ReportNoSound(error);

    std::optional<Impact> impact;
    ScreenImage frame;
    {
      std::lock_guard lock(impl.mutex);
      if (impl.titlePending) {
        impl.gameTitle = impl.title;
        impl.titlePending = false;
      }
      impact.swap(impl.impact);
      pending = impl.framePending && impl.SteadyNow() - impl.lastPresent >= impl.video.frameNs();
      if (pending) {
        frame = std::move(impl.published);
        impl.framePending = false;
      }
    }
    impl.Retitle();
    if (impact && impl.options.settings.rumble) impl.gamepads.Rumble(*impact);
    if (pending) {
      impl.video.Show(std::move(frame));
      impl.lastPresent = impl.SteadyNow();
      if (!impl.shownFirstFrame) {
        // Only now: starting the game controllers takes seconds on some machines.
        impl.shownFirstFrame = true;
        impl.gamepads.Open();
      }
    }
  }
  if (impl.menu) impl.CloseMenu();
  if (const WindowSize size = impl.video.windowedSize(); size != impl.openedSize) {
    impl.options.settings.windowSize = size;
    impl.Remember(Setting::kWindowSize);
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
  impl.NoteImpact();
  impl.Publish(deadline - now >= kLongWaitNs);
  impl.SleepOrQuit(deadline > now ? std::max(deadline, now + kShortestSleepNs) : deadline);
}

void SdlHost::WaitForKey() {
  Impl& impl = *impl_;
  impl.NoteImpact();
  impl.Publish(true);
  impl.snapshots.KeyWait();
  impl.keyWait = state.keyWait;
  impl.currentPlayer = state.currentPlayer;
  if (impl.partner) {
    impl.partner->KeyWaitBegins();
    impl.SetBaseTitle(TurnTitle(impl.partner->seat(), state));
  }
  while (!impl.AnswerKeyWait()) {
  }
}

bool SdlHost::Impl::AnswerKeyWait() {
  TakeOpponent();
  computerAnswers = feeder.ComputerAnswers();
  personAnswers = feeder.PersonAnswers();
  const bool comesOver = feeder.KeyComesOver();
  keysGoOver = comesOver && personAnswers;
  const auto key = feeder.Next();
  const auto typed = [this] { return Interrupted() || !Keyboard().Empty(); };
  if (key && key->fromComputer) {
    // Typed when a person would have, unless the person's Esc or F1 comes first.
    std::unique_lock lock(mutex);
    WaitForGameTime(lock, Now() + key->thinkNs, typed);
    if (quit) throw ProgramExit(kExitNormal);
    if (Keyboard().Empty()) Keyboard().Push(key->key);
    return true;
  }
  if (key) {
    ShowTitle(baseTitle + " - key: " + KeyName(key->key));
    SleepOrQuit(Now() + kKeyNameShownNs);
    ShowTitle(baseTitle);
    realKeys = feeder.Done();
    if (!comesOver) {
      Keyboard().Push(key->key);
      return true;
    }
    partner->Press(key->key);
  }
  std::unique_lock lock(mutex);
  if (comesOver) {
    // The key comes from the other machine; the guest's own keys go to the host meanwhile.
    std::optional<KeyPress> over;
    wake.wait(lock, [&] { return quit || (over = partner->Take()); });
    keysGoOver = false;
    if (quit) throw ProgramExit(kExitNormal);
    Keyboard().Push(*over);
    return true;
  }
  // A new opponent chosen meanwhile answers this wait anew.
  wake.wait(lock, [&] { return typed() || newOpponent.has_value(); });
  EndIfInterrupted();
  return !Keyboard().Empty() || !newOpponent.has_value();
}

void SdlHost::ToneScheduled(const ToneEvent& tone) {
  impl_->audio.Schedule(tone);
}

void SdlHost::TonesCut(std::int64_t at) {
  impl_->audio.Cut(at);
}

}  // namespace moonbarr
