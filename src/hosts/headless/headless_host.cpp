#include "hosts/headless/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hosts/stop_signal.h"
#include "platform/machine.h"
#include "platform/program_exit.h"

namespace moonbarr {

namespace {

void StopIfAsked() {
  if (StopRequested()) throw ProgramExit(kExitNormal);
}

}  // namespace

HeadlessHost::HeadlessHost(std::vector<KeyPress> keys, std::string snapshotDir,
                           std::string screenshotPath)
    : keys_(std::move(keys)),
      snapshotDir_(std::move(snapshotDir)),
      screenshotPath_(std::move(screenshotPath)) {}

std::string HeadlessHost::Prepare() {
  if (!snapshotDir_.empty()) {
    std::error_code error;
    std::filesystem::create_directories(snapshotDir_, error);
    if (error) return "cannot create the snapshot folder " + snapshotDir_ + ": " + error.message();
    const std::string probe = snapshotDir_ + "/.moonbarr-probe";
    if (!std::ofstream(probe)) {
      return "cannot write into the snapshot folder " + snapshotDir_ + ": " + std::strerror(errno);
    }
    std::filesystem::remove(probe, error);
  }
  if (!screenshotPath_.empty() && !std::ofstream(screenshotPath_, std::ios::app)) {
    return "cannot write the screenshot " + screenshotPath_ + ": " + std::strerror(errno);
  }
  return "";
}

std::int64_t HeadlessHost::Now() {
  return now_;
}

void HeadlessHost::SleepUntil(std::int64_t deadline) {
  StopIfAsked();
  if (deadline > now_) now_ = deadline;
}

void HeadlessHost::Snapshot() {
  ++waits_;
  if (snapshotDir_.empty() && screenshotPath_.empty()) return;
  last_ = CaptureScreen();
  if (snapshotDir_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.png", waits_);
  const std::string error = WritePng(last_, snapshotDir_ + name);
  if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
}

void HeadlessHost::WaitForKey() {
  StopIfAsked();
  Snapshot();
  if (nextKey_ < keys_.size()) {
    Keyboard().Push(keys_[nextKey_++]);
    return;
  }
  std::string message = "moonbarr: the key script is used up";
  if (!screenshotPath_.empty()) {
    const std::string error = WritePng(last_, screenshotPath_);
    if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
    message += "; the screen is saved in " + screenshotPath_;
  }
  throw ProgramExit(kExitKeysUsedUp, message);
}

std::string HeadlessHost::Finish() {
  if (screenshotPath_.empty()) return "";
  if (last_.indices.empty()) last_ = CaptureScreen();
  return WritePng(last_, screenshotPath_);
}

}  // namespace moonbarr
