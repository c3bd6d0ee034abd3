// The window host under SDL's offscreen video driver and disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "flow/run_game.h"
#include "hosting/partner.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "sdl_host/sdl_host.h"

namespace moonbarr {
namespace {

std::vector<KeyPress> Keys(const char* script) {
  std::string error;
  return *ParseKeyScript(script, error);
}

TEST(SdlHost, PlaysAScriptedSeriesInAWindowWithSound) {
  const auto soundFile = std::filesystem::temp_directory_path() / "moonbarr-sdl-sound.raw";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
  SdlOptions options;
  options.keys = KeyFeeder(Keys("5 esc space"));
  const auto shot = std::filesystem::temp_directory_path() / "moonbarr-sdl-shot.png";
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
  std::ifstream file(soundFile, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  std::size_t onset = 0;
  while (onset < samples.size() && std::fabs(samples[onset]) < 0.01F) ++onset;
  ASSERT_LT(onset + 960, samples.size()) << "no sound was rendered";
  int crossings = 0;
  for (std::size_t i = onset + 97; i < onset + 960; ++i) {
    crossings += samples[i - 1] < 0 && samples[i] >= 0;
  }
  EXPECT_NEAR(crossings, 18, 2);  // 18 ms of 1000 Hz
  std::filesystem::remove(soundFile);
  std::filesystem::remove(shot);
}

// The guest of a network game whose connection fails after a while.
class FailingGuest : public Partner {
 public:
  Seat seat() const override { return Seat::Host; }
  void SetWake(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  void KeyWaitBegins() override { Check(); }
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
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  FailingGuest guest;
  SdlOptions options;
  options.mute = true;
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

TEST(SdlHost, WithoutADisplaySaysSoAndSuggestsHeadless) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display exists";
  unsetenv("SDL_VIDEODRIVER");
  SdlHost host(SdlOptions{});
  const std::string error = host.Open();
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

}  // namespace
}  // namespace moonbarr
