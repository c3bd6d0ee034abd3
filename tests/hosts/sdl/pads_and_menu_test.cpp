// The window host played with gamepads (SDL's virtual joysticks) and paused with its menu,
// under SDL's offscreen video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "flow/run_game.h"
#include "game/game_state.h"
#include "key_events.h"
#include "machine/key_codes.h"
#include "machine/key_script.h"
#include "sdl/sdl_host.h"
#include "support/files.h"
#include "support/program.h"
#include "support/waits.h"

// SDL keeps a few bytes that its joystick subsystem allocates when a test starts it for a
// virtual pad (its own lists, past the subsystem's end): under the leak check the pad's start
// is left out of it, and nothing else.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
using SdlKeepsWhatItStartsWith = __lsan::ScopedDisabler;
#else
struct SdlKeepsWhatItStartsWith {};
#endif

namespace moonbarr {
namespace {

using Steady = std::chrono::steady_clock;

using test::kCeiling;
using test::Within;

struct KeyWaitSeen {
  std::int64_t gameNs = 0;    // the game's clock as the wait began
  Steady::time_point steady;  // the steady clock's
  KeyWait wait = KeyWait::None;
  int player = 0;
};

// The window host as the game sees it, noting each key wait for the test's thread.
class WatchedHost : public GameHost, public ToneSink {
 public:
  explicit WatchedHost(SdlHost& host) : host_(host) {}

  std::int64_t Now() override { return host_.Now(); }
  void SleepUntil(std::int64_t deadline) override { host_.SleepUntil(deadline); }
  void WaitForKey(const KeyWaitInfo& wait) override {
    {
      std::lock_guard lock(mutex_);
      waits_.push_back({host_.Now(), Steady::now(), wait.kind, wait.player});
    }
    changed_.notify_all();
    host_.WaitForKey(wait);
  }
  void ShellLanded(Impact impact) override { host_.ShellLanded(impact); }
  void MachineStarted(const MachineView& machine) override { host_.MachineStarted(machine); }
  void MachineStopped() override { host_.MachineStopped(); }
  void ToneScheduled(const ToneEvent& tone) override { host_.ToneScheduled(tone); }
  void TonesCut(std::int64_t at) override { host_.TonesCut(at); }

  // The key wait numbered index (0 the first), once the host waits for its key; nothing
  // if the game ends first, or after the ceiling.
  std::optional<KeyWaitSeen> Await(std::size_t index) {
    std::optional<KeyWaitSeen> seen;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, kCeiling, [&] { return waits_.size() > index || ended_; }) ||
          waits_.size() <= index) {
        return std::nullopt;
      }
      seen = waits_[index];
    }
    // The wait is noted as it begins: the host takes a moment to know whose keys count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return seen;
  }
  // Returns once the game has ended, or after the ceiling.
  void AwaitEnd() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kCeiling, [&] { return ended_; });
  }
  void End() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  std::vector<KeyWaitSeen> waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  SdlHost& host_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<KeyWaitSeen> waits_;
  bool ended_ = false;
};

void UseOffscreenDriver() {
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  // The offscreen window never has the keyboard's focus, where SDL drops the pads' events.
  test::SetEnvironment("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
}

// A virtual gamepad with the buttons and axes of SDL's game controller, in their order.
class VirtualPad {
 public:
  VirtualPad() {
    [[maybe_unused]] const SdlKeepsWhatItStartsWith ignored{};
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    joystick_ = SDL_JoystickOpen(index);
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() {
    SDL_JoystickClose(joystick_);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id_) SDL_JoystickDetachVirtual(index);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  bool attached() const { return joystick_ != nullptr; }
  // Whether the host has taken it as a game controller.
  bool Taken() const { return SDL_GameControllerFromInstanceID(id_) != nullptr; }

  // A press, once the host has looked at the pad and seen it (a press let go of before it
  // looks is never seen), and its release, which the host sees before the pad's next press
  // or move.
  void Press(SDL_GameControllerButton button) {
    Settle();
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    EXPECT_TRUE(Within([&] { return SDL_JoystickGetButton(joystick_, button) == SDL_PRESSED; }))
        << "the host did not see the press";
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
    released_ = button;
  }
  // The stick held at x, once the host has seen it so.
  void Stick(Sint16 x) {
    Settle();
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
    EXPECT_TRUE(Within([&] {
      return SDL_JoystickGetAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX) == x;
    })) << "the host did not see the stick";
  }

 private:
  // Returns once the host has seen the last release.
  void Settle() {
    if (!released_) return;
    EXPECT_TRUE(Within([&] {
      return SDL_JoystickGetButton(joystick_, *released_) == SDL_RELEASED;
    })) << "the host did not see the release";
    released_.reset();
  }

  SDL_Joystick* joystick_ = nullptr;
  std::optional<SDL_GameControllerButton> released_;
  SDL_JoystickID id_ = -1;
};

bool AwaitTaken(const VirtualPad& pad) {
  return Within([&] { return pad.Taken(); });
}

void Quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

constexpr KeyPress kEnter{kCodeEnter, 0};
constexpr KeyPress kEsc{kCodeEsc, 0};
constexpr KeyPress kRight{0, kScanRight};
constexpr KeyPress kLeft{0, kScanLeft};

// Plays the game in the window while driver, on a thread of its own, plays the pads; once
// it is done and the game has ended, unplug takes the pads away and the window is closed.
// Returns the keys the game took.
template <class Driver, class Unplug>
std::vector<KeyPress> PlayWithPads(SdlOptions options, Driver driver, Unplug unplug, int& status) {
  std::vector<KeyPress> taken;
  SdlHost host(std::move(options));
  EXPECT_EQ(host.Open(), "");
  WatchedHost watched(host);
  std::thread player([&] {
    driver(watched);
    watched.AwaitEnd();
    unplug();
    Quit();
  });
  RunConfig config;
  config.seed = 1;  // the left gun begins
  config.toneSink = &watched;
  config.keyObserver = [&](KeyPress key) { taken.push_back(key); };
  status = host.Run([&] {
    const GameEnd end = RunGame(watched, config);
    watched.End();
    return end;
  });
  watched.End();
  player.join();
  return taken;
}

TEST(Gamepads, PlayAWholeGame) {
  UseOffscreenDriver();
  std::optional<VirtualPad> pad;
  SdlOptions options;
  options.settings.sound = false;
  // The left gun the pad's; the right the computer's, at its best, so that the game ends soon.
  options.keys = KeyFeeder({}, Computer(LevelsOf(0, 3), 1));
  std::vector<std::string> failures;
  const auto drive = [&](WatchedHost& game) {
    if (!game.Await(0)) return failures.push_back("no first key wait");
    pad.emplace();
    if (!pad->attached() || !AwaitTaken(*pad)) return failures.push_back("the pad was not taken");
    int aims = 0;
    int games = 1;
    for (std::size_t index = 0;; ++index) {
      const auto wait = game.Await(index);
      if (!wait) return failures.push_back("no key wait " + std::to_string(index));
      switch (wait->wait) {
        case KeyWait::SpeedQuestion:
          // The speed starts at 5; the shoulders step it, up to 9 at most.
          for (int i = 0; i < 5; ++i) pad->Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
          pad->Press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
          pad->Press(SDL_CONTROLLER_BUTTON_A);
          break;
        case KeyWait::Aiming:
          if (wait->player != 1) break;  // the computer's
          if (games == 2) {
            pad->Press(SDL_CONTROLLER_BUTTON_BACK);
          } else if (aims++ % 2 == 0) {
            pad->Stick(32767);  // the stick held right: one press, then it is let go
            pad->Stick(0);
          } else {
            pad->Press(SDL_CONTROLLER_BUTTON_A);
          }
          break;
        case KeyWait::AnotherRound:
          ++games;
          pad->Press(SDL_CONTROLLER_BUTTON_A);
          break;
        case KeyWait::NoMenKey:
          pad->Press(SDL_CONTROLLER_BUTTON_X);
          break;
        case KeyWait::FarewellKey:
          pad->Press(SDL_CONTROLLER_BUTTON_B);
          return;
        default:
          return failures.push_back("an unexpected key wait");
      }
    }
  };
  int status = -1;
  const std::vector<KeyPress> taken = PlayWithPads(
      std::move(options), drive, [&] { pad.reset(); }, status);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  EXPECT_EQ(status, kExitNormal);
  ASSERT_GE(taken.size(), 5U);
  EXPECT_EQ(taken.front(), (KeyPress{'8', 0}));
  EXPECT_EQ(taken[1], kRight);
  EXPECT_EQ(taken[2], kEnter);
  const auto y = std::find(taken.begin(), taken.end(), KeyPress{'y', 0});
  ASSERT_NE(y, taken.end()) << "no game came to its end";
  // After y: the computer's keys, perhaps, then the pad's Back and a button at the farewell.
  ASSERT_NE(std::find(y, taken.end(), kEsc), taken.end());
  EXPECT_EQ(taken.back(), kEnter);
}

TEST(Gamepads, TwoPadsEachOwnAGun) {
  UseOffscreenDriver();
  std::optional<VirtualPad> first;
  std::optional<VirtualPad> second;
  SdlOptions options;
  options.settings.sound = false;
  std::vector<std::string> failures;
  const auto drive = [&](WatchedHost& game) {
    if (!game.Await(0)) return failures.push_back("no first key wait");
    first.emplace();
    if (!AwaitTaken(*first)) return failures.push_back("the first pad was not taken");
    second.emplace();
    if (!AwaitTaken(*second)) return failures.push_back("the second pad was not taken");
    // The speed question is everyone's: the second pad answers it.
    second->Press(SDL_CONTROLLER_BUTTON_A);
    if (!game.Await(1)) return failures.push_back("the speed was not taken");
    // The left gun's turn: the second pad does nothing, the first aims and fires.
    second->Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    second->Press(SDL_CONTROLLER_BUTTON_A);
    first->Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    if (!game.Await(2)) return failures.push_back("the first pad's Left was not taken");
    first->Press(SDL_CONTROLLER_BUTTON_A);
    const auto turn = game.Await(3);
    if (!turn) return failures.push_back("the first pad's shot was not taken");
    if (turn->wait != KeyWait::Aiming || turn->player != 2) {
      return failures.push_back("the right gun's turn did not come");
    }
    // The right gun's turn: now the first pad does nothing and the second ends the series.
    first->Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    second->Press(SDL_CONTROLLER_BUTTON_BACK);
    if (!game.Await(4)) return failures.push_back("the second pad's Back was not taken");
    first->Press(SDL_CONTROLLER_BUTTON_A);  // the farewell is everyone's
  };
  int status = -1;
  const std::vector<KeyPress> taken = PlayWithPads(
      std::move(options), drive,
      [&] {
        first.reset();
        second.reset();
      },
      status);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  EXPECT_EQ(status, kExitNormal);
  const std::vector<KeyPress> expected = {{'5', 0}, kLeft, kEnter, kEsc, kEnter};
  EXPECT_EQ(taken, expected);
}

// The menu's second: how long it stands open over the flight.
constexpr auto kMenuOpen = std::chrono::seconds(1);

// Plays a shot from a script; with the menu, F12 opens it as the shot is fired and closes it
// once it has stood open for its second, on the host's clock standing still. Returns the key
// waits, with a snapshot of each in folder.
std::vector<KeyWaitSeen> PlayAShot(bool menu, const std::filesystem::path& folder) {
  SdlOptions options;
  options.settings.sound = false;
  std::string error;
  options.keys = KeyFeeder(*ParseKeyScript("5 enter esc space", error));
  options.snapshotDir = folder.string();
  SdlHost host(std::move(options));
  EXPECT_EQ(host.Open(), "");
  WatchedHost watched(host);
  std::thread pauser;
  // Whether the host's clock stands still: the menu is open.
  const auto standsStill = [&] {
    const std::int64_t before = host.Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return host.Now() == before;
  };
  RunConfig config;
  config.seed = 11;
  config.keyObserver = [&](KeyPress key) {
    if (!menu || key != kEnter) return;
    pauser = std::thread([&] {
      PushKey(SDLK_F12, SDL_SCANCODE_F12);
      EXPECT_TRUE(Within(standsStill)) << "the menu did not open";
      std::this_thread::sleep_for(kMenuOpen);
      PushKey(SDLK_F12, SDL_SCANCODE_F12);
      EXPECT_TRUE(Within([&] { return !standsStill(); })) << "the menu did not close";
    });
  };
  EXPECT_EQ(host.Run([&] { return RunGame(watched, config); }), kExitNormal);
  if (pauser.joinable()) pauser.join();
  return watched.waits();
}

TEST(WindowMenu, AFlightStandsStillWhileItIsOpenAndEndsAsItWouldHave) {
  UseOffscreenDriver();
  const auto folder = test::FreshFolder("moonbarr-flight");
  const auto plain = PlayAShot(false, folder / "plain");
  const auto paused = PlayAShot(true, folder / "paused");
  ASSERT_EQ(plain.size(), paused.size());
  ASSERT_GE(plain.size(), 3U);
  // The steady clock ran on for the menu's second (at least: a loaded machine may take
  // longer to close it) while the game's stood still. How far apart the key waits came on the
  // game's clock is no measure here: a loaded machine wakes the game late in either run.
  const auto stood = (paused.back().steady - paused.front().steady) -
                     std::chrono::nanoseconds(paused.back().gameNs - paused.front().gameNs);
  EXPECT_GE(stood, kMenuOpen);
  const auto plainPictures = test::FilesIn(folder / "plain");
  EXPECT_EQ(plainPictures.size(), plain.size());
  EXPECT_TRUE(plainPictures == test::FilesIn(folder / "paused")) << "the pictures differ";
  std::filesystem::remove_all(folder);
}

TEST(WindowMenu, TheComputerChosenTakesTheGunWhoseKeyIsAwaited) {
  UseOffscreenDriver();
  SdlOptions options;
  options.settings.sound = false;
  std::string error;
  options.keys = KeyFeeder(*ParseKeyScript("9", error));
  std::vector<Setting> remembered;
  options.remember = [&](Setting which, const Settings& now) {
    remembered.push_back(which);
    EXPECT_TRUE(now.menuOpened);
    if (which == Setting::kComputer) {
      EXPECT_EQ(now.computer, "left");
    }
  };
  std::vector<std::string> failures;
  const auto drive = [&](WatchedHost& game) {
    const auto aiming = game.Await(1);
    if (!aiming || aiming->wait != KeyWait::Aiming || aiming->player != 1) {
      return failures.push_back("the left gun's turn did not come");
    }
    // The menu: the opponent, one step on (the computer on the left), closed.
    PushKey(SDLK_F12, SDL_SCANCODE_F12);
    PushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
    PushKey(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    PushKey(SDLK_F12, SDL_SCANCODE_F12);
    // The computer aims and fires without a key from anyone: the right gun's turn comes,
    // and the window is closed.
    for (std::size_t index = 2;; ++index) {
      const auto wait = game.Await(index);
      if (!wait) return failures.push_back("the computer did not play the left gun");
      if (wait->player == 2) return Quit();
    }
  };
  int status = -1;
  const std::vector<KeyPress> taken = PlayWithPads(
      std::move(options), drive, [] {}, status);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  EXPECT_EQ(status, kExitNormal);
  EXPECT_GE(taken.size(), 2U);
  EXPECT_EQ(taken.back(), kEnter);  // the computer's shot
  // The menu's first opening is kept too, so that the window stops naming F12.
  EXPECT_EQ(remembered, (std::vector<Setting>{Setting::kMenuOpened, Setting::kComputer}));
}

}  // namespace
}  // namespace moonbarr
