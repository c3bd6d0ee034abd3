// The window host under SDL's offscreen video driver and disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "flow/run_game.h"
#include "hosting/partner.h"
#include "key_events.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "platform/local_time.h"
#include "screenshot.h"
#include "sdl/sdl_host.h"
#include "support/files.h"
#include "support/program.h"
#include "support/waits.h"
#include "video.h"

namespace moonbarr {
namespace {

std::vector<KeyPress> Keys(const char* script) {
  std::string error;
  return *ParseKeyScript(script, error);
}

TEST(SdlHost, PlaysAScriptedSeriesInAWindowWithSound) {
  const auto folder = test::FreshFolder("moonbarr-sdl-series");
  const auto soundFile = folder / "sound.raw";
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  test::SetEnvironment("SDL_AUDIODRIVER", "disk");
  test::SetEnvironment("SDL_DISKAUDIOFILE", soundFile.string());
  SdlOptions options;
  options.keys = KeyFeeder(Keys("5 esc space"));
  const auto shot = folder / "shot.png";
  options.screenshotPath = shot.string();
  int status = -1;
  {
    SdlHost host(options);
    ASSERT_EQ(host.Open(), "");
    RunConfig config;
    config.seed = 5;
    config.toneSink = &host;
    status = host.Run([&] { return RunGame(host, config); });
  }
  EXPECT_EQ(status, kExitNormal);
  EXPECT_GT(std::filesystem::file_size(shot), 1000U);

  // The title screen's rising tone opens the sound: 1000 Hz first.
  std::vector<float> samples;
  {
    // Closed before the file is removed, which Windows refuses while it is open.
    std::ifstream file(soundFile, std::ios::binary);
    float sample = 0;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  }
  std::size_t onset = 0;
  while (onset < samples.size() && std::fabs(samples[onset]) < 0.01F) ++onset;
  ASSERT_LT(onset + 960, samples.size()) << "no sound was rendered";
  int crossings = 0;
  for (std::size_t i = onset + 97; i < onset + 960; ++i) {
    crossings += samples[i - 1] < 0 && samples[i] >= 0;
  }
  EXPECT_NEAR(crossings, 18, 2);  // 18 ms of 1000 Hz
  std::filesystem::remove_all(folder);
}

// The guest of a network game whose connection fails after a while.
class FailingGuest : public Partner {
 public:
  Seat seat() const override { return Seat::Host; }
  void SetWake(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  void KeyWaitBegins(const KeyWaitInfo&) override { Check(); }
  void Press(KeyPress) override {}
  std::optional<KeyPress> Take() override {
    Check();
    return std::nullopt;
  }
  bool Failed() const override { return failed_; }
  void Check() const override {
    if (failed_)
      throw ProgramExit(kExitCannotRun, "moonbarr: the connection to the guest was lost");
  }
  void Fail() {
    failed_ = true;
    std::lock_guard lock(mutex_);
    if (wake_) wake_();
  }

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  std::atomic<bool> failed_{false};
};

TEST(SdlHost, AFailedConnectionEndsTheGameAtOnceAndTheWindowStaysUntilItIsClosed) {
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  FailingGuest guest;
  SdlOptions options;
  options.settings.sound = false;
  options.keys = KeyFeeder({}, std::nullopt, &guest);
  SdlHost host(std::move(options));
  ASSERT_EQ(host.Open(), "");
  const auto start = std::chrono::steady_clock::now();
  // The host waits for its own player's speed when the connection fails; the window is
  // closed a second later.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    guest.Fail();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  testing::internal::CaptureStderr();
  RunConfig config;
  config.seed = 5;
  const int status = host.Run([&] { return RunGame(host, config); });
  const std::string errors = testing::internal::GetCapturedStderr();
  other.join();
  EXPECT_EQ(status, kExitCannotRun);
  EXPECT_EQ(errors, "moonbarr: the connection to the guest was lost\n");
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
}

// A spectator who comes late: the keys of the series so far wait in its log, and its game
// catches up on them before it follows live.
class LateSpectator : public Partner {
 public:
  explicit LateSpectator(const std::vector<KeyPress>& log) : log_(log.begin(), log.end()) {}
  Seat seat() const override { return Seat::Spectator; }
  void SetWake(std::function<void()>) override {}
  void KeyWaitBegins(const KeyWaitInfo&) override {}
  void Press(KeyPress) override {}
  std::optional<KeyPress> Take() override {
    std::lock_guard lock(mutex_);
    if (log_.empty()) return std::nullopt;
    const KeyPress key = log_.front();
    log_.pop_front();
    return key;
  }
  bool Failed() const override { return false; }
  void Check() const override {}
  bool CatchingUp() const override {
    std::lock_guard lock(mutex_);
    return !log_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<KeyPress> log_;
};

TEST(SdlHost, ALateSpectatorCatchesUpOnTheSeriesSoFarAtOnceNotAtTheGamesPace) {
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  // A ten-game series, nearly two minutes of the game's time at its own pace: longer than
  // the ceiling the window is given to catch up on it. Its own key answers the farewell.
  std::string series = "space 9 ";
  for (int game = 1; game < 10; ++game) series += "enter*30 y ";
  LateSpectator late(Keys((series + "enter*30").c_str()));
  SdlOptions options;
  options.settings.sound = false;
  options.keys = KeyFeeder(Keys("space"), std::nullopt, &late);
  SdlHost host(std::move(options));
  ASSERT_EQ(host.Open(), "");
  std::atomic<bool> over{false};
  bool inTime = true;
  std::thread ceiling([&] {
    inTime = test::Within([&] { return over.load(); });
    if (inTime) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  int taken = 0;
  std::int64_t gameTime = 0;  // when the last key was taken
  RunConfig config;
  config.seed = 15;
  config.keyObserver = [&](KeyPress) {
    ++taken;
    gameTime = host.Now();
  };
  const int status = host.Run([&] {
    const GameEnd end = RunGame(host, config);
    over = true;
    return end;
  });
  ceiling.join();
  EXPECT_TRUE(inTime) << "the window caught up at the game's pace";
  EXPECT_EQ(status, kExitNormal);
  EXPECT_GT(taken, 250) << "the series ended early";
  EXPECT_GT(gameTime, std::chrono::nanoseconds(test::kCeiling).count())
      << "the series is too short to tell";
}

// Whatever comes while the window waits for the game to start (a network game connecting)
// is dropped or done by the window alone: nothing reaches a machine that is not there yet.
TEST(SdlHost, EventsBeforeTheGameStartsNeverReachIt) {
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  const auto folder = test::FreshFolder("moonbarr-early-events");
  for (const bool starts : {false, true}) {
    SdlOptions options;
    options.settings.sound = false;
    options.settings.screenshots = folder.string();
    options.keys = KeyFeeder(Keys("5 esc space"));
    SdlHost host(std::move(options));
    ASSERT_EQ(host.Open(), "");
    std::atomic<bool> pushed{false};
    std::thread person([&] {
      PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
      PushKey(SDLK_F12, SDL_SCANCODE_F12);  // the menu, over a game that has not begun
      PushKey(SDLK_DOWN, SDL_SCANCODE_DOWN);
      PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
      PushKey(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN);
      PushKey(SDLK_a, SDL_SCANCODE_A);
      // Until the window has taken every event from SDL's queue.
      test::Within([] { return !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); });
      pushed = true;
      if (!starts) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    });
    std::vector<KeyPress> taken;
    RunConfig config;
    config.seed = 5;
    config.keyObserver = [&](KeyPress key) { taken.push_back(key); };
    testing::internal::CaptureStderr();
    const int status = host.Run([&]() -> GameEnd {
      // As a connection is waited for: until the events have come, or the window closes.
      while (!pushed || (!starts && !host.Closing())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!starts) return {};
      return RunGame(host, config);
    });
    testing::internal::GetCapturedStderr();
    person.join();
    EXPECT_EQ(status, kExitNormal) << (starts ? "started" : "never started");
    EXPECT_EQ(taken, Keys(starts ? "5 esc space" : "")) << (starts ? "started" : "never started");
  }
  std::filesystem::remove_all(folder);
}

TEST(SdlHost, WithoutADisplaySaysSoAndSuggestsHeadless) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display exists";
  test::SetEnvironment("SDL_VIDEODRIVER", std::nullopt);
  SdlHost host(SdlOptions{});
  const std::string error = host.Open();
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST(Video, AScaleTooLargeForTheDesktopIsReducedWithOneWarning) {
  test::SetEnvironment("SDL_VIDEODRIVER", "offscreen");
  struct Case {
    int scale;
    bool warned;
  };
  for (const Case c : {Case{1, false}, Case{16, true}}) {
    {
      Video video({c.scale, std::nullopt, false, false});
      testing::internal::CaptureStderr();
      ASSERT_EQ(video.Open(), "");
      const std::string said = testing::internal::GetCapturedStderr();
      SDL_Rect desktop{};
      SDL_GetDisplayBounds(0, &desktop);
      int width = 0;
      int height = 0;
      SDL_GetWindowSize(video.window(), &width, &height);
      EXPECT_LE(width, desktop.w) << "--scale " << c.scale;
      EXPECT_LE(height, desktop.h) << "--scale " << c.scale;
      EXPECT_EQ(width * 3, height * 4);
      if (c.warned) {
        EXPECT_NE(said.find("--scale 16"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      } else {
        EXPECT_EQ(said, "");
      }
    }
    SDL_Quit();
  }
}

// The name a screenshot taken at this moment starts with.
std::string StemAt(std::time_t at) {
  const std::tm local = LocalTime(at);
  char stem[64];
  std::strftime(stem, sizeof stem, "moonbarr-%Y%m%d-%H%M%S", &local);
  return stem;
}

TEST(Screenshots, NeverOverwriteAndNameTheirFullPath) {
  namespace fs = std::filesystem;
  const fs::path folder = test::FreshFolder("moonbarr-screenshots");
  // Files already there under this second's name and the next's are kept.
  const std::time_t now = std::time(nullptr);
  for (const std::time_t at : {now, now + 1})
    std::ofstream(folder / (StemAt(at) + ".png")) << "keep";
  ScreenImage image;
  image.width = 2;
  image.height = 2;
  image.indices = {0, 1, 2, 3};
  std::vector<fs::path> saved;
  for (int shot = 0; shot < 3; ++shot) {
    const std::string said = SaveScreenshot(image, folder.string());
    const std::string prefix = "moonbarr: saved the screen in ";
    ASSERT_EQ(said.rfind(prefix, 0), 0U) << said;
    saved.emplace_back(said.substr(prefix.size()));
  }
  for (const std::time_t at : {now, now + 1}) {
    std::ifstream kept(folder / (StemAt(at) + ".png"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
  }
  for (std::size_t shot = 0; shot < saved.size(); ++shot) {
    EXPECT_TRUE(saved[shot].is_absolute()) << saved[shot];
    EXPECT_EQ(saved[shot].parent_path(), folder);
    EXPECT_GT(fs::file_size(saved[shot]), 40U) << saved[shot];
    for (std::size_t other = 0; other < shot; ++other) EXPECT_NE(saved[shot], saved[other]);
  }
  // Within one second, the numbers count on from the name already taken.
  if (saved[0].filename().string().rfind(StemAt(now), 0) == 0 &&
      saved[2].filename().string().rfind(StemAt(now), 0) == 0) {
    EXPECT_EQ(saved[0].filename(), StemAt(now) + "-2.png");
    EXPECT_EQ(saved[1].filename(), StemAt(now) + "-3.png");
    EXPECT_EQ(saved[2].filename(), StemAt(now) + "-4.png");
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace moonbarr
