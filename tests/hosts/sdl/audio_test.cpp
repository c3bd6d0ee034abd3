// The window host's sound room on SDL's disk audio driver, which starts its file afresh
// each time the device opens.
#include "audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<float> ReadSamples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  return samples;
}

// Runs of sound, each ended by at least 10 ms of silence.
int Bursts(const std::vector<float>& samples) {
  int bursts = 0;
  int quiet = 480;
  for (const float sample : samples) {
    if (std::fabs(sample) > 0.01F) {
      bursts += quiet >= 480;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return bursts;
}

TEST(Audio, ClosesTheDeviceAfterASecondOfSilenceAndOpensItForTheNextTone) {
  const auto soundFile = std::filesystem::temp_directory_path() / "moonbarr-audio-rest.raw";
  test::SetEnvironment("SDL_AUDIODRIVER", "disk");
  test::SetEnvironment("SDL_DISKAUDIOFILE", soundFile.string());
  const Clock::time_point start = Clock::now();
  const auto now = [start] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  };
  int wakes = 0;
  {
    Audio audio;
    ASSERT_EQ(audio.Open(now, [&wakes] { ++wakes; }), "");
    audio.Resume();
    audio.Schedule(test::ToneOf(4000, now(), 16));
    // The main thread looks round every 50 ms here; it is woken once, when the device may
    // rest.
    while (now() < 2'000'000'000) {
      EXPECT_EQ(audio.LookAfterDevice(), "");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(wakes, 1);
    audio.Schedule(test::ToneOf(1000, now(), 16));
    EXPECT_EQ(wakes, 2);  // the device was closed: the main thread is asked to open it
    EXPECT_EQ(audio.LookAfterDevice(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The file of the device opened again holds the second tone alone, whole.
  const std::vector<float> samples = ReadSamples(soundFile);
  EXPECT_LT(samples.size(), 48000U);
  EXPECT_EQ(Bursts(samples), 1);
  std::filesystem::remove(soundFile);
}

// The loudest sample of a tone played at this volume.
float LoudestAt(int volume) {
  const auto soundFile = std::filesystem::temp_directory_path() / "moonbarr-audio-volume.raw";
  test::SetEnvironment("SDL_AUDIODRIVER", "disk");
  test::SetEnvironment("SDL_DISKAUDIOFILE", soundFile.string());
  const Clock::time_point start = Clock::now();
  const auto now = [start] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  };
  {
    Audio audio;
    EXPECT_EQ(audio.Open(now, [] {}), "");
    audio.SetVolume(volume);
    audio.Resume();
    audio.Schedule(test::ToneOf(1000, now(), 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  float loudest = 0;
  for (const float sample : ReadSamples(soundFile)) loudest = std::max(loudest, std::fabs(sample));
  std::filesystem::remove(soundFile);
  return loudest;
}

TEST(Audio, TheVolumeScalesTheSoundAndNoneIsSilence) {
  const float full = LoudestAt(100);
  ASSERT_GT(full, 0.05F);
  // Loudness follows the square of the share.
  EXPECT_NEAR(LoudestAt(50), full / 4, full / 50);
  EXPECT_EQ(LoudestAt(0), 0.0F);
}

// How many samples of a 330 ms tone sound (the speaker's edges, two a cycle); with pause,
// the game's clock stands still and the device is held for half a second in the middle of
// it, as the pause menu does.
int SoundingSamples(bool pause) {
  const auto soundFile = std::filesystem::temp_directory_path() / "moonbarr-audio-pause.raw";
  test::SetEnvironment("SDL_AUDIODRIVER", "disk");
  test::SetEnvironment("SDL_DISKAUDIOFILE", soundFile.string());
  const Clock::time_point start = Clock::now();
  std::atomic<std::int64_t> stood{0};
  std::atomic<std::int64_t> frozenAt{-1};
  const auto steady = [start] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  };
  const auto now = [&] { return frozenAt >= 0 ? frozenAt.load() : steady() - stood; };
  {
    Audio audio;
    EXPECT_EQ(audio.Open(now, [] {}), "");
    audio.Resume();
    audio.Schedule(test::ToneOf(1000, now(), 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (pause) {
      frozenAt = now();
      audio.StandStill(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      stood = steady() - frozenAt;
      frozenAt = -1;
      audio.StandStill(false);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const std::vector<float> samples = ReadSamples(soundFile);
  std::filesystem::remove(soundFile);
  return static_cast<int>(
      std::count_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.01F; }));
}

TEST(Audio, AToneGoesOnWhereItStoppedWhileTheClockStandsStill) {
  const int whole = SoundingSamples(false);
  ASSERT_GT(whole, 500);
  EXPECT_NEAR(SoundingSamples(true), whole, whole / 20);
}

}  // namespace
}  // namespace moonbarr
