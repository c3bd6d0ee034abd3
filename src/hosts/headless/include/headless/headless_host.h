// The host without window or sound: a virtual clock on which every wait passes at once,
// key presses from a script, one at each key wait, and PNG snapshots of the screen. Its play
// session has no person: the run's own keys are typed at once, and a key wait that only a
// person could answer ends the run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "flow/run_game.h"
#include "hosting/host_effects.h"
#include "hosting/key_feeder.h"
#include "hosting/play_session.h"
#include "pictures/snapshots.h"

namespace moonbarr {

class HeadlessHost : public GameHost {
 public:
  // snapshotDir and screenshotPath may be empty: no snapshots, no screenshot.
  HeadlessHost(KeyFeeder feeder, std::string snapshotDir, std::string screenshotPath);

  // Makes sure the snapshots and the screenshot can be written, before the run. Returns an
  // empty string, or what is wrong.
  std::string Prepare() { return snapshots_.Prepare(); }

  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  // Saves the snapshot, then types the next key at once; with none left, saves the
  // screenshot and ends the run with exit status 3. In a network game the keys of the
  // other machine's waits come over the connection, and the guest's own go to the host
  // first; only these waits take real time.
  void WaitForKey(const KeyWaitInfo& wait) override;
  void MachineStarted(const MachineView& machine) override;
  void MachineStopped() override;

  // After a normal end: the screenshot holds the last snapshot. Returns an empty string,
  // or what went wrong.
  std::string Finish() { return snapshots_.SaveScreenshot(); }

  int keyWaits() const { return snapshots_.keyWaits(); }

 private:
  // The virtual clock, which only the other machine's keys wait on in real time.
  class VirtualClock final : public SessionClock {
   public:
    explicit VirtualClock(Snapshots& snapshots) : snapshots_(snapshots) {}
    std::int64_t Now() override { return now_; }
    void Advance(std::int64_t deadline);
    void Rest(std::int64_t deadline) override;
    void Wake() override;
    bool paced() const override { return false; }
    void PersonAwaited() override;

   private:
    Snapshots& snapshots_;
    std::int64_t now_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
  };

  Snapshots snapshots_;
  std::optional<MachineView> machine_;
  NoEffects effects_;
  VirtualClock clock_;
  PadBoard pads_;
  PlaySession session_;
};

}  // namespace moonbarr
