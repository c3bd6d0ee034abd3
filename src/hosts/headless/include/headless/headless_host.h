// The host without window or sound: a virtual clock on which every wait passes at once,
// key presses from a script, one at each key wait, and PNG snapshots of the screen.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "hosting/key_feeder.h"
#include "machine/host.h"
#include "pictures/snapshots.h"

namespace moonbarr {

class HeadlessHost : public Host {
 public:
  // snapshotDir and screenshotPath may be empty: no snapshots, no screenshot.
  HeadlessHost(KeyFeeder feeder, std::string snapshotDir, std::string screenshotPath);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Makes sure the snapshots and the screenshot can be written, before the run. Returns an
  // empty string, or what is wrong.
  std::string Prepare() { return snapshots_.Prepare(); }

  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  // Saves the snapshot, then types the next key at once; with none left, saves the
  // screenshot and ends the run with exit status 3. In a network game the keys of the
  // other machine's waits come over the connection, and the guest's own go to the host
  // first; only these waits take real time.
  void WaitForKey() override;

  // After a normal end: the screenshot holds the last snapshot. Returns an empty string,
  // or what went wrong.
  std::string Finish() { return snapshots_.SaveScreenshot(); }

  int keyWaits() const { return snapshots_.keyWaits(); }

 private:
  // Waits for the other machine's key, or until Ctrl+C or SIGTERM.
  KeyPress AwaitPartner(Partner& partner);

  KeyFeeder feeder_;
  std::mutex mutex_;
  std::condition_variable partnerWake_;
  Snapshots snapshots_;
  std::int64_t now_ = 0;
};

}  // namespace moonbarr
