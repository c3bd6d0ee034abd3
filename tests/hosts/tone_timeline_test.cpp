// The clock logic of the speaker: the tones of a scripted run played through a simulated audio
// device whose clock runs fast or slow and whose requests for samples come at wobbling moments,
// a tone that arrives after its place was taken, and a device that stalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pc_timing.h"
#include "machine/text_services.h"
#include "speaker/speaker_voice.h"
#include "speaker/tone_timeline.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

using test::ToneOf;
using test::ToneUnits;

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr std::int64_t kLatencyNs = 2LL * kBlock * kNsPerSecond / kRate;

// A tone as the game queued it, and the moment it did.
struct Queued {
  std::int64_t at = 0;
  ToneEvent tone;
};

class QueueTimes : public ToneSink {
 public:
  explicit QueueTimes(Host& host) : host_(host) {}
  void ToneScheduled(const ToneEvent& tone) override { queued.push_back({host_.Now(), tone}); }
  void TonesCut(std::int64_t) override {}
  std::vector<Queued> queued;

 private:
  Host& host_;
};

// The sounds of a scripted run, through the machine's own tone queue: the rising tone of a
// new turn, 160 key clicks 100 ms apart (the first queued behind the rising tone), and the
// miss tune with its rests.
std::vector<Queued> ScriptedRun() {
  test::TestHost host({});
  QueueTimes sink(host);
  RunConfig config;
  config.toneSink = &sink;
  StartMachine(host, config);
  for (int i = 1; i <= 3; ++i) Tone(1000 * i, 0.5);
  for (int click = 0; click < 160; ++click) {
    host.SleepUntil(50'000'000 + click * 100'000'000LL);
    Tone(4000, 0.01);
  }
  host.SleepUntil(16'500'000'000);
  for (const int f : {800, 500, 200}) {
    Tone(f, 1);
    Tone(20000, 0.5);
  }
  return sink.queued;
}

struct Device {
  std::string name;
  double pace = 1;     // 1.01: its clock runs 1 % fast, so it asks for samples 1 % sooner
  double wobble = 0;   // each request comes up to this many blocks early or late
  bool pairs = false;  // it asks for two blocks at once

  double BlockNs() const { return kBlock * kNsPerSecond / (kRate * pace); }
  // The moments at which it asks for its blocks, from start (when it asks first) until then.
  std::vector<std::int64_t> Requests(std::int64_t start, std::int64_t until) const {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> early(-wobble, wobble);
    std::vector<std::int64_t> requests;
    for (std::int64_t block = 0;; ++block) {
      const double off = pairs ? -static_cast<double>(block % 2) : early(random);
      const auto at = static_cast<std::int64_t>(static_cast<double>(start) +
                                                (static_cast<double>(block) + off) * BlockNs());
      if (at > until) return requests;
      requests.push_back(at);
    }
  }
  // The sample at which a game time is due: the latency after it, by the device's clock.
  double DueSample(std::int64_t gameTime, std::int64_t start) const {
    return static_cast<double>(gameTime + kLatencyNs - start) * kRate * pace / kNsPerSecond;
  }
  // Nanoseconds of a number of samples, by the device's clock.
  double DeviceNs(double samples) const { return samples * kNsPerSecond / (kRate * pace); }
};

// Where a tone was heard: its first sample and one past its last, in the device's samples.
struct Heard {
  std::int64_t first = -1;
  std::int64_t end = -1;
  bool broken = false;  // a gap inside it
};

struct Playback {
  std::vector<float> samples;
  std::map<std::uint64_t, Heard> heard;
  std::vector<std::int64_t> rendered;  // samples handed to the device when each tone was queued
};

// Plays the tones to a device that asks for a block at each of the moments given; each tone
// reaches the timeline at the first request after it was queued.
Playback Play(const std::vector<Queued>& queued, const std::vector<std::int64_t>& requests) {
  Playback playback;
  ToneTimeline timeline(kRate, kLatencyNs);
  SpeakerVoice voice(kRate);
  std::size_t next = 0;
  for (const std::int64_t now : requests) {
    const auto rendered = static_cast<std::int64_t>(playback.samples.size());
    for (; next < queued.size() && queued[next].at <= now; ++next) {
      timeline.Schedule(queued[next].tone);
      playback.rendered.push_back(rendered);
    }
    const auto& stretches = timeline.Plan(kBlock, now);
    for (const Stretch& stretch : stretches) {
      Heard& heard = playback.heard[stretch.tone];
      if (heard.first < 0) heard.first = rendered + stretch.begin;
      if (heard.end >= 0 && heard.end != rendered + stretch.begin) heard.broken = true;
      heard.end = rendered + stretch.end;
    }
    playback.samples.resize(playback.samples.size() + kBlock);
    voice.Render(playback.samples.data() + rendered, kBlock, stretches);
  }
  return playback;
}

// Whether every millisecond of the stretch sounds, from half a millisecond in (the fade-in).
bool SoundsThroughout(const std::vector<float>& samples, std::int64_t first, std::int64_t end) {
  constexpr int kWindow = kRate / 1000;
  for (std::int64_t from = first + kWindow / 2; from + kWindow <= end; from += kWindow) {
    double sum = 0;
    for (std::int64_t i = from; i < from + kWindow; ++i) {
      sum += samples[static_cast<std::size_t>(i)] * samples[static_cast<std::size_t>(i)];
    }
    if (std::sqrt(sum / kWindow) < 0.08) return false;
  }
  return true;
}

TEST(ToneTimeline, EveryToneIsHeardOnTimeAndWholeOnADeviceThatDriftsOrWobbles) {
  const std::vector<Queued> queued = ScriptedRun();
  ASSERT_EQ(queued.size(), 3U + 160 + 6);
  const Device devices[] = {
      {"1 % fast", 1.01, 0, false},
      {"1 % slow", 0.99, 0, false},
      {"wobbling by a block either way", 1, 1, false},
      {"1 % fast and wobbling", 1.01, 1, false},
      {"1 % slow and wobbling", 0.99, 1, false},
      {"asking for two blocks at once", 1, 0, true},
  };
  for (const Device& device : devices) {
    SCOPED_TRACE(device.name);
    const std::int64_t start = -kLatencyNs / 2;  // the device starts a little before the game
    const Playback playback =
        Play(queued, device.Requests(start, queued.back().tone.end + kNsPerSecond));
    int audible = 0;
    for (std::size_t id = 0; id < queued.size(); ++id) {
      const ToneEvent& tone = queued[id].tone;
      if (!tone.audible()) continue;
      ++audible;
      SCOPED_TRACE("tone " + std::to_string(id) + " of " + std::to_string(tone.frequency) + " Hz");
      const auto found = playback.heard.find(id);
      ASSERT_NE(found, playback.heard.end()) << "never heard";
      const Heard& heard = found->second;
      const double due = device.DueSample(tone.start, start);
      EXPECT_LE(std::fabs(static_cast<double>(heard.first) - due), kBlock);
      EXPECT_FALSE(heard.broken);
      EXPECT_TRUE(SoundsThroughout(playback.samples, heard.first, heard.end));
      // Shortened, in the device's own time, by no more than the part of it the device had
      // already taken when it was queued; give or take a sample at either end and the 2 %
      // by which the clock may squeeze samples to catch up.
      const double late = std::max(0.0, static_cast<double>(playback.rendered[id]) - due);
      const double lengthNs = static_cast<double>(tone.end - tone.start);
      const double heardNs = device.DeviceNs(static_cast<double>(heard.end - heard.first));
      EXPECT_GE(heardNs, lengthNs * 0.98 - device.DeviceNs(late + 2));
    }
    EXPECT_EQ(audible, 3 + 160 + 3);
  }
}

// The samples a tone of so many units fills.
std::int64_t Samples(std::int64_t units) {
  return std::llround(static_cast<double>(units * kCyclesPerUnit) * kRate / kTimerHz);
}

TEST(ToneTimeline, AToneQueuedAfterItsPlaceWasTakenSoundsWholeAndThoseBehindItFollow) {
  const Device steady{"steady"};
  const std::vector<std::int64_t> requests = steady.Requests(0, 2 * kNsPerSecond);
  // Block 10 sounds game time from requests[10] - kLatencyNs on. A click due 5 ms into it is
  // queued only after the device has taken the block, and a tone behind it; later a click
  // after a silence.
  const ToneEvent click = ToneOf(4000, requests[10] - kLatencyNs + 5'000'000, 1);
  const ToneEvent behind = ToneOf(1000, click.end, 16);
  const ToneEvent later = ToneOf(4000, behind.end + 100'000'000, 1);
  const Playback playback =
      Play({{requests[10] + 1, click}, {requests[10] + 1, behind}, {later.start, later}}, requests);

  ASSERT_EQ(playback.heard.size(), 3U);
  const Heard& late = playback.heard.at(0);
  EXPECT_EQ(late.first, 11 * kBlock);  // at once, the first sample not yet taken
  EXPECT_GE(late.end - late.first, Samples(1));
  const Heard& follower = playback.heard.at(1);
  EXPECT_EQ(follower.first, late.end);
  EXPECT_GE(follower.end - follower.first, Samples(16));
  // The silence made up the delay.
  EXPECT_NEAR(static_cast<double>(playback.heard.at(2).first), steady.DueSample(later.start, 0), 1);
}

TEST(ToneTimeline, AStalledDeviceLosesNoToneAndTheNextIsOnTimeAgain) {
  const Device steady{"steady"};
  // The device stops asking for 100 ms at block 20...
  std::vector<std::int64_t> requests = steady.Requests(0, 2 * kNsPerSecond);
  for (std::size_t block = 20; block < requests.size(); ++block) requests[block] += 100'000'000;
  struct Case {
    const char* name;
    ToneEvent tone;
    std::int64_t queued;
  };
  const Case cases[] = {
      // ...in the middle of a long tone,
      {"sounding", ToneOf(1000, requests[15] - kLatencyNs, 64), requests[15] - kLatencyNs},
      // or just after a click was given its place, before it sounds.
      {"waiting", ToneOf(4000, requests[19] - 1'000'000, 1), requests[19] - 1'000'000},
  };
  for (const Case& stall : cases) {
    SCOPED_TRACE(stall.name);
    const ToneEvent after = ToneOf(4000, stall.tone.end + 300'000'000, 1);
    const Playback playback = Play({{stall.queued, stall.tone}, {after.start, after}}, requests);
    ASSERT_EQ(playback.heard.count(0), 1U);
    const Heard& heard = playback.heard.at(0);
    EXPECT_FALSE(heard.broken);
    // Not squeezed by more than the clock's 2 % of catching up.
    EXPECT_GE(static_cast<double>(heard.end - heard.first),
              static_cast<double>(Samples(ToneUnits(stall.tone))) * 0.98 - 1);
    const double due = steady.DueSample(after.start - 100'000'000, 0);
    EXPECT_NEAR(static_cast<double>(playback.heard.at(1).first), due, kBlock);
  }
}

}  // namespace
}  // namespace moonbarr
