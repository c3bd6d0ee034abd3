#include "headless/headless_host.h"

#include "hosting/stop_signal.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/utf8.h"

namespace moonbarr {

namespace {

void StopIfAsked() {
  if (StopRequested()) throw ProgramExit(kExitNormal);
}

}  // namespace

HeadlessHost::HeadlessHost(KeyFeeder feeder, std::string snapshotDir, std::string screenshotPath)
    : feeder_(std::move(feeder)), snapshots_(std::move(snapshotDir), std::move(screenshotPath)) {}

std::int64_t HeadlessHost::Now() {
  return now_;
}

void HeadlessHost::SleepUntil(std::int64_t deadline) {
  StopIfAsked();
  if (deadline > now_) now_ = deadline;
}

void HeadlessHost::WaitForKey() {
  StopIfAsked();
  snapshots_.KeyWait();
  if (const auto key = feeder_.Next()) {
    Keyboard().Push(key->key);
    return;
  }
  std::string message = "moonbarr: the key script is used up";
  if (!snapshots_.screenshotPath().empty()) {
    const std::string error = snapshots_.SaveScreenshot();
    if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
    message += "; the screen is saved in " + Quoted(snapshots_.screenshotPath());
  }
  throw ProgramExit(kExitKeysUsedUp, message);
}

}  // namespace moonbarr
