// The pictures a run leaves behind: a numbered PNG at each key wait in a folder
// (--snapshots), and the last of them in a file of its own (--screenshot).
#pragma once

#include <string>

#include "machine/machine.h"
#include "machine/screen_image.h"

namespace moonbarr {

class Snapshots {
 public:
  // Either may be empty: no snapshots, no screenshot.
  Snapshots(std::string folder, std::string screenshotPath);

  // Before the run: creates the folder and makes sure both can be written. Returns an empty
  // string, or the one line that says what is wrong.
  std::string Prepare();
  // At each key wait: the numbered snapshot of the machine's screen. A snapshot that cannot
  // be written ends the run.
  void KeyWait(const MachineView& machine);
  // The run ends: with no key wait, its last screen is the screenshot.
  void RunEnded(const MachineView& machine);
  // The last key wait's picture (the run's last screen if there was none) as the
  // screenshot. Returns an empty string, or what went wrong.
  std::string SaveScreenshot();

  const std::string& screenshotPath() const { return screenshotPath_; }
  int keyWaits() const { return keyWaits_; }

 private:
  std::string folder_;
  std::string screenshotPath_;
  int keyWaits_ = 0;
  ScreenImage last_;
};

}  // namespace moonbarr
