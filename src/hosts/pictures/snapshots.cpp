/*
 * Keeps the latest captured screen of a run in last_ and writes it out as numbered snapshots, as
 * the screenshot, or both. Prepare comes before the run, so that a bad path is reported early.
 * KeyWait then replaces last_ at each wait, RunEnded fills it only if it is still empty, and
 * SaveScreenshot comes last.
 */
#include "pictures/snapshots.h"

#include <cstdio>
#include <filesystem>

#include "machine/program_exit.h"
#include "machine/utf8.h"
#include "pictures/png.h"
#include "platform/paths.h"

namespace moonbarr {

Snapshots::Snapshots(std::string folder, std::string screenshotPath)
    : folder_(std::move(folder)), screenshotPath_(std::move(screenshotPath)) {}

std::string Snapshots::Prepare() {
  // Nothing is written to try: the pictures themselves are renamed into place when whole.
  if (!folder_.empty()) {
    std::error_code error;
    // A folder that is already there is no error.
    std::filesystem::create_directories(PathOf(folder_), error);
    if (error)
      return "cannot create the snapshot folder " + Quoted(folder_) + ": " + error.message();
    if (const std::string why = WhyPngNotWritable(folder_ + "/0001.png"); !why.empty()) {
      return "cannot write into the snapshot folder " + Quoted(folder_) + ": " + why;
    }
  }
  if (!screenshotPath_.empty()) {
    if (const std::string why = WhyPngNotWritable(screenshotPath_); !why.empty()) {
      return "cannot write the screenshot " + Quoted(screenshotPath_) + ": " + why;
    }
  }
  return "";
}

void Snapshots::KeyWait(const MachineView& machine) {
  // Counted before the early return, so that keyWaits() is right even when no picture is wanted.
  ++keyWaits_;
  if (folder_.empty() && screenshotPath_.empty()) return;
  last_ = machine.Capture();
  if (folder_.empty()) return;
  char name[32];
  // Wait 7 gives /0007.png; past 9999 the name simply grows.
  std::snprintf(name, sizeof name, "/%04d.png", keyWaits_);
  const std::string error = WritePng(last_, folder_ + name);
  if (!error.empty()) throw ProgramExit(kExitCannotRun, "moonbarr: " + error);
}

void Snapshots::RunEnded(const MachineView& machine) {
  // Empty indices mean that no key wait has captured a screen.
  if (!screenshotPath_.empty() && last_.indices.empty()) last_ = machine.Capture();
}

std::string Snapshots::SaveScreenshot() {
  if (screenshotPath_.empty() || last_.indices.empty()) return "";
  return WritePng(last_, screenshotPath_);
}

}  // namespace moonbarr
