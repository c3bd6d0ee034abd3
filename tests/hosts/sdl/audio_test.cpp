// The window host's sound room on SDL's disk audio driver, which starts its file afresh
// each time the device opens.
#include "audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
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
    // The main thread looks round every 50 ms here.
    while (now() < 2'000'000'000) {
      EXPECT_EQ(audio.Tend(), "");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(wakes, 0);
    audio.Schedule(test::ToneOf(1000, now(), 16));
    EXPECT_EQ(wakes, 1);  // the device was closed: the main thread is asked to open it
    EXPECT_EQ(audio.Tend(), "");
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

}  // namespace
}  // namespace moonbarr
