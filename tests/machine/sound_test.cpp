/*
 * Checks the tone queue and the waits against the test machine's simulated clock. Tone records
 * each event with its start, end and divisor in machine.sound, so a test can compare exact
 * nanoseconds without playing anything. Now() shows whether a call returned at once or had to
 * wait.
 */
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/pc_timing.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

std::int64_t UnitsNs(std::int64_t units) {
  return CyclesToNs(units * kCyclesPerUnit);
}

TEST(ToneQueue, DurationsBecomeWholeUnitsOfAThirtySecondTick) {
  // The ticks are multiplied by 32 and rounded, with one unit as the least: 0.2 gives 6.4 and so
  // 6, while 0.001 gives 0.032 and is raised to 1.
  const std::pair<double, std::int64_t> cases[] = {{0.001, 1}, {0.01, 1}, {0.1, 3},
                                                   {0.2, 6},   {0.5, 16}, {1, 32}};
  for (const auto& [ticks, units] : cases) {
    test::TestMachine machine;
    Tone(1000, ticks);
    ASSERT_EQ(machine.sound.tones.size(), 1U);
    const ToneEvent& tone = machine.sound.tones[0];
    EXPECT_EQ(tone.end - tone.start, UnitsNs(units)) << ticks;
  }
  // 250 one-unit tones last 250 / 582.6 s.
  EXPECT_NEAR(static_cast<double>(UnitsNs(250)) / 1e9, 250 / 582.6, 0.0001);
}

TEST(ToneQueue, TonesPlayOneAfterAnotherAndThe33rdWaitsForTheFirst) {
  test::TestMachine machine;
  for (int i = 0; i < 32; ++i) Tone(100 + i, 1);
  EXPECT_EQ(machine.host.Now(), 0);  // 32 tones queue without waiting
  // A reference, so it also shows the 33rd tone added below; tones that have ended stay in the
  // list.
  const auto& tones = machine.sound.tones;
  for (std::size_t i = 1; i < tones.size(); ++i) EXPECT_EQ(tones[i].start, tones[i - 1].end);
  Tone(500, 1);
  EXPECT_EQ(machine.host.Now(), tones[0].end);
  EXPECT_EQ(tones.back().start, tones[31].end);
  EXPECT_EQ(tones.back().frequency, 500);
}

TEST(ToneQueue, AnEmptyQueueStartsTheToneNow) {
  test::TestMachine machine;
  Tone(400, 1);
  machine.host.SleepUntil(UnitsNs(100));
  Tone(400, 1);
  // The first tone ended after 32 units, so the second has nothing to follow.
  EXPECT_EQ(machine.sound.tones[1].start, UnitsNs(100));
}

TEST(ToneQueue, FrequenciesPlayAsTheTimerDivisorGivesThem) {
  test::TestMachine machine;
  Tone(400, 0.2);
  Tone(37, 0.2);
  Tone(19999, 0.2);
  Tone(20000, 0.5);
  const auto& tones = machine.sound.tones;
  // The PC timer runs at about 1,193,182 Hz: divided by 400 that is 2982.95, rounded to 2983.
  EXPECT_EQ(tones[0].divisor, 2983);
  EXPECT_EQ(tones[1].divisor, 32248);
  EXPECT_EQ(tones[2].divisor, 60);
  EXPECT_FALSE(tones[3].audible());  // 20000 Hz and above are rests
}

TEST(ToneQueue, ADurationOfZeroStopsAllSound) {
  test::TestMachine machine;
  Tone(400, 10);
  Tone(500, 10);
  machine.host.SleepUntil(1000);
  // The cut falls inside the first tone and drops the second as well, so the next tone starts at
  // the cut and not after the 20 ticks already queued.
  Tone(600, 0);
  ASSERT_EQ(machine.sound.cuts.size(), 1U);
  EXPECT_EQ(machine.sound.cuts[0], 1000);
  Tone(700, 1);
  EXPECT_EQ(machine.sound.tones.back().start, 1000);
}

TEST(ToneQueue, IllegalTonesStopTheProgram) {
  test::TestMachine machine;
  for (const auto& illegal : std::initializer_list<std::function<void()>>{
           [] { Tone(36, 1); }, [] { Tone(400, -1); }, [] { Tone(32768, 1); }}) {
    test::ExpectRefused(illegal);
  }
}

// The tick counter changes at whole multiples of 65536 timer cycles since midnight.
std::int64_t TickOf(std::int64_t runNs) {
  return NsToCycles(runNs + 32'700'000'000'000) / kCyclesPerTick;  // the run starts 09:05:00
}

TEST(Waits, PauseAndTheStandardBeepCountClockTicks) {
  test::TestMachine machine;
  // 0.001 s is about 0.018 ticks, which rounds to none, so the call returns at once.
  Pause(0.001);
  Pause(0);
  EXPECT_EQ(machine.host.Now(), 0);
  const std::int64_t start = TickOf(0);
  Pause(1);  // nearest(18.2065) = 18 ticks
  EXPECT_EQ(TickOf(machine.host.Now()), start + 18);
  // One nanosecond earlier the counter still shows 17, so the pause ends exactly on a tick change.
  EXPECT_EQ(TickOf(machine.host.Now() - 1), start + 17);

  SystemBeep();
  const ToneEvent& beep = machine.sound.tones.back();
  EXPECT_EQ(beep.frequency, 800);
  EXPECT_EQ(beep.divisor, 1492);
  EXPECT_EQ(beep.end - beep.start, UnitsNs(144));
  // The beep sounds for 144 / 32 = 4.5 ticks, but the call returns 8 ticks after the pause, at 18
  // + 8.
  EXPECT_EQ(TickOf(machine.host.Now()), start + 26);
}

TEST(Waits, TheFlightPauseLastsHalfAMillisecondAPass) {
  test::TestMachine machine;
  machine.host.SleepUntil(1'000'000'000);
  // 41 passes of 0.5 ms add 20.5 ms to the present time, and the next call goes on from there.
  IdleLoop(41);
  EXPECT_EQ(machine.host.Now(), 1'020'500'000);
  IdleLoop(1);
  EXPECT_EQ(machine.host.Now(), 1'021'000'000);
}

}  // namespace
}  // namespace moonbarr
