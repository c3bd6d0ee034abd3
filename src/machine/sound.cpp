// The tone queue of the PC speaker and the waits measured on the clock.
#include <string>

#include "machine/pc_timing.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

constexpr std::size_t kToneQueuePlaces = 32;
constexpr int kRestFrequency = 20000;
constexpr int kBeepDivisor = 1492;
constexpr int kBeepUnits = 144;
constexpr int kBeepTicks = 8;
// Catching up after a late pass of the pause loop is allowed within this much time;
// beyond it the loop restarts from now rather than rush.
constexpr std::int64_t kIdleSlackNs = 20'000'000;

std::int64_t Now() {
  return TheMachine().host->Now();
}

void DropFinished(std::int64_t now) {
  auto& tones = TheMachine().tones;
  while (!tones.empty() && tones.front().end <= now) tones.pop_front();
}

void QueueTone(int frequency, int divisor, std::int64_t units) {
  Machine& machine = TheMachine();
  std::int64_t now = Now();
  DropFinished(now);
  if (machine.tones.size() >= kToneQueuePlaces) {
    machine.host->SleepUntil(machine.tones.front().end);
    now = Now();
    DropFinished(now);
  }
  ToneEvent tone;
  tone.start = machine.tones.empty() ? now : machine.tones.back().end;
  tone.end = tone.start + CyclesToNs(units * kCyclesPerUnit);
  tone.frequency = frequency;
  tone.divisor = divisor;
  machine.tones.push_back(tone);
  if (machine.config.toneSink) machine.config.toneSink->ToneScheduled(tone);
}

// The first moment at which the timer has run the given number of cycles since midnight.
std::int64_t NsAtCycles(std::int64_t cycles) {
  const __int128 scaled = static_cast<__int128>(cycles) * kNsPerSecond;
  return static_cast<std::int64_t>((scaled + kTimerHz - 1) / kTimerHz);
}

// Waits until the clock-tick counter has changed n times.
void WaitTicks(std::int64_t n) {
  if (n <= 0) return;
  const std::int64_t day = DayStartNs();
  const std::int64_t tick = NsToCycles(day + Now()) / kCyclesPerTick;
  TheMachine().host->SleepUntil(NsAtCycles((tick + n) * kCyclesPerTick) - day);
}

}  // namespace

void Tone(int frequency, double duration) {
  if (frequency < 37 || frequency > 32767) {
    Fatal("tone frequency " + std::to_string(frequency) + " Hz is not 37..32767");
  }
  if (!(duration >= 0 && duration <= 65535)) {
    Fatal("tone duration " + std::to_string(duration) + " ticks is not 0..65535");
  }
  if (duration == 0) {
    Machine& machine = TheMachine();
    machine.tones.clear();
    if (machine.config.toneSink) machine.config.toneSink->TonesCut(Now());
    return;
  }
  const auto units = std::max<std::int64_t>(1, static_cast<std::int64_t>(Nearest(duration * 32)));
  const int divisor = frequency >= kRestFrequency
                          ? 0
                          : static_cast<int>(Nearest(static_cast<double>(kTimerHz) / frequency));
  QueueTone(frequency, divisor, units);
}

void SystemBeep() {
  QueueTone(800, kBeepDivisor, kBeepUnits);
  WaitTicks(kBeepTicks);
}

void Pause(double seconds) {
  if (!(seconds >= 0 && seconds <= 86400)) {
    Fatal("pause of " + std::to_string(seconds) + " seconds is not 0..86400");
  }
  WaitTicks(static_cast<std::int64_t>(Nearest(seconds * kTicksPerSecond)));
}

void IdleLoop(int passes) {
  Machine& machine = TheMachine();
  const std::int64_t now = Now();
  const std::int64_t from = now - machine.idleDeadline > kIdleSlackNs ? now : machine.idleDeadline;
  machine.idleDeadline = from + static_cast<std::int64_t>(std::max(passes, 0)) * kIdlePassNs;
  machine.host->SleepUntil(machine.idleDeadline);
}

}  // namespace moonbarr
