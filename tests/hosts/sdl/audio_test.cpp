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
#include <functional>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/program.h"
#include "support/test_machine.h"
#include "support/waits.h"

namespace moonbarr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSamplesASecond = 48000;

// The disk driver writes at a real device's pace, which a loaded machine may not keep: each
// wait for its file is a ceiling on a condition.
using test::Within;

// Whether no audio device is open (SDL numbers its open devices 1 to 16; a number without
// one reports itself stopped).
bool NoDeviceOpen() {
  for (SDL_AudioDeviceID device = 1; device <= 16; ++device) {
    if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) return false;
  }
  return true;
}

std::vector<float> ReadSamples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<float> samples;
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  return samples;
}

bool Sounds(float sample) {
  return std::fabs(sample) > 0.01F;
}

// Whether the file holds sound, and after its last a tenth of a second of silence.
bool SoundEnded(const std::filesystem::path& path) {
  const std::vector<float> samples = ReadSamples(path);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), Sounds);
  return last != samples.rend() && last - samples.rbegin() > 4800;
}

// Runs of sound, each ended by at least 10 ms of silence.
int Bursts(const std::vector<float>& samples) {
  int bursts = 0;
  int quiet = 480;
  for (const float sample : samples) {
    if (Sounds(sample)) {
      bursts += quiet >= 480;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return bursts;
}

TEST(Audio, ClosesTheDeviceAfterASecondOfSilenceAndOpensItForTheNextTone) {
  const auto folder = test::FreshFolder("moonbarr-audio-rest");
  const auto soundFile = folder / "sound.raw";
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
    // The main thread looks round now and then, until the tone and a second of silence
    // have played; it is woken once, when the device may rest.
    EXPECT_TRUE(Within([&] {
      EXPECT_EQ(audio.LookAfterDevice(), "");
      return NoDeviceOpen();
    })) << "the device was not closed";
    EXPECT_EQ(wakes, 1);
    audio.Schedule(test::ToneOf(1000, now(), 16));
    EXPECT_EQ(wakes, 2);  // the device was closed: the main thread is asked to open it
    EXPECT_EQ(audio.LookAfterDevice(), "");
    EXPECT_TRUE(Within([&] { return SoundEnded(soundFile); })) << "the tone did not end";
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The file of the device opened again holds the second tone alone, whole.
  const std::vector<float> samples = ReadSamples(soundFile);
  EXPECT_EQ(Bursts(samples), 1);
  std::filesystem::remove_all(folder);
}

// The loudest sample of a tone played at this volume.
float LoudestAt(int volume) {
  const auto folder = test::FreshFolder("moonbarr-audio-volume");
  const auto soundFile = folder / "sound.raw";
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
    // A second of the device's time, far more than the tone and the latency take.
    EXPECT_TRUE(Within([&] { return ReadSamples(soundFile).size() >= kSamplesASecond; }));
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  float loudest = 0;
  for (const float sample : ReadSamples(soundFile)) loudest = std::max(loudest, std::fabs(sample));
  std::filesystem::remove_all(folder);
  return loudest;
}

TEST(Audio, TheVolumeScalesTheSoundAndNoneIsSilence) {
  const float full = LoudestAt(100);
  ASSERT_GT(full, 0.05F);
  // Loudness follows the square of the share.
  EXPECT_NEAR(LoudestAt(50), full / 4, full / 50);
  EXPECT_EQ(LoudestAt(0), 0.0F);
}

struct Heard {
  int sounding = 0;  // samples
  int bursts = 0;
};

// How a 330 ms tone sounds; with pause, the game's clock stands still and the device is held
// for half a second once the tone has begun, as the pause menu does.
Heard ToneHeard(bool pause) {
  const auto folder = test::FreshFolder("moonbarr-audio-pause");
  const auto soundFile = folder / "sound.raw";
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
    audio.Schedule(test::ToneOf(1000, now(), 192));
    if (pause) {
      EXPECT_TRUE(Within([&] { return Bursts(ReadSamples(soundFile)) > 0; }));
      frozenAt = now();
      audio.StandStill(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      stood = steady() - frozenAt;
      frozenAt = -1;
      audio.StandStill(false);
    }
    // A second more of the device's time plays the rest of the tone: far longer than the
    // tone and the latency.
    const std::size_t written = ReadSamples(soundFile).size();
    EXPECT_TRUE(Within([&] { return ReadSamples(soundFile).size() >= written + kSamplesASecond; }));
    audio.Pause();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const std::vector<float> samples = ReadSamples(soundFile);
  std::filesystem::remove_all(folder);
  return {static_cast<int>(std::count_if(samples.begin(), samples.end(), Sounds)), Bursts(samples)};
}

TEST(Audio, AToneGoesOnWhereItStoppedWhileTheClockStandsStill) {
  const Heard whole = ToneHeard(false);
  ASSERT_GT(whole.sounding, 10000);
  EXPECT_EQ(whole.bursts, 1);
  const Heard held = ToneHeard(true);
  EXPECT_EQ(held.bursts, 2) << "the tone was not held in its middle";
  EXPECT_NEAR(held.sounding, whole.sounding, whole.sounding / 20);
}

}  // namespace
}  // namespace moonbarr
