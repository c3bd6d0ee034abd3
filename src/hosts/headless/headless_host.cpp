/*
 * Lets the game run without real delays: a sleep only moves the virtual clock to its deadline, and
 * a key wait takes a snapshot and goes to the play session. The run is broken off by throwing
 * ProgramExit, on a stop signal or when only a person could answer. Rest alone takes real time,
 * until Wake raises its flag.
 */
#include "headless/headless_host.h"

#include <chrono>

#include "hosting/stop_signal.h"
#include "machine/program_exit.h"
#include "machine/utf8.h"

namespace moonbarr {

namespace {

void StopIfAsked() {
  if (StopRequested()) throw ProgramExit(kExitNormal);
}

// How often a wait for the other machine looks for a stop signal.
constexpr std::chrono::milliseconds kStopCheck{100};

}  // namespace

// Members are built in the order the class declares them: clock_ refers to snapshots_, and
// session_ is given the clock, so keep that order.
HeadlessHost::HeadlessHost(KeyFeeder feeder, std::string snapshotDir, std::string screenshotPath)
    : snapshots_(std::move(snapshotDir), std::move(screenshotPath)),
      clock_(snapshots_),
      session_(effects_, clock_, pads_, Settings{}, 0, std::move(feeder)) {}

void HeadlessHost::VirtualClock::Advance(std::int64_t deadline) {
  // A deadline already past leaves the clock alone, so time does not run backwards.
  if (deadline > now_) now_ = deadline;
}

void HeadlessHost::VirtualClock::Rest(std::int64_t) {
  // Only the other machine's keys are waited for: in real time, until one comes.
  std::unique_lock lock(mutex_);
  while (!woken_) {
    StopIfAsked();
    // The wait gives up the lock, so Wake can get in, and ends after 100 ms at the latest, so a
    // stop signal is noticed.
    wake_.wait_for(lock, kStopCheck);
  }
  // Cleared under the lock, so the next Rest needs a new Wake; one that comes before Rest still
  // counts.
  woken_ = false;
}

void HeadlessHost::VirtualClock::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}

void HeadlessHost::VirtualClock::PersonAwaited() {
  std::string message = "moonbarr: the key script is used up";
  if (!snapshots_.screenshotPath().empty()) {
    const std::string error = snapshots_.SaveScreenshot();
    if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
    message += "; the screen is saved in " + Quoted(snapshots_.screenshotPath());
  }
  throw ProgramExit(kExitKeysUsedUp, message);
}

std::int64_t HeadlessHost::Now() {
  return clock_.Now();
}

void HeadlessHost::SleepUntil(std::int64_t deadline) {
  StopIfAsked();
  clock_.Advance(deadline);
}

void HeadlessHost::WaitForKey(const KeyWaitInfo& wait) {
  StopIfAsked();
  // The snapshot comes first, as the session may end the run.
  if (machine_) snapshots_.KeyWait(*machine_);
  session_.WaitForKey(wait, clock_.Now());
}

void HeadlessHost::MachineStarted(const MachineView& machine) {
  machine_ = machine;
  session_.MachineStarted(machine);
}

void HeadlessHost::MachineStopped() {
  session_.MachineStopped();
  if (machine_) snapshots_.RunEnded(*machine_);
  machine_.reset();
}

}  // namespace moonbarr
