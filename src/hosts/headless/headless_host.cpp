#include "headless/headless_host.h"

#include <chrono>

#include "hosting/stop_signal.h"
#include "machine/machine.h"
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

HeadlessHost::HeadlessHost(KeyFeeder feeder, std::string snapshotDir, std::string screenshotPath)
    : feeder_(std::move(feeder)), snapshots_(std::move(snapshotDir), std::move(screenshotPath)) {
  if (Partner* partner = feeder_.partner()) {
    partner->SetWake([this] {
      std::lock_guard lock(mutex_);
      partnerWake_.notify_all();
    });
  }
}

HeadlessHost::~HeadlessHost() {
  if (Partner* partner = feeder_.partner()) partner->SetWake({});
}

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
  Partner* partner = feeder_.partner();
  if (partner) partner->KeyWaitBegins();
  const auto key = feeder_.Next();
  if (feeder_.KeyComesOver() && (key || !feeder_.PersonAnswers())) {
    if (key) partner->Press(key->key);
    Keyboard().Push(AwaitPartner(*partner));
    return;
  }
  if (key) {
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

KeyPress HeadlessHost::AwaitPartner(Partner& partner) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (const auto key = partner.Take()) return *key;
    StopIfAsked();
    partnerWake_.wait_for(lock, kStopCheck);
  }
}

}  // namespace moonbarr
