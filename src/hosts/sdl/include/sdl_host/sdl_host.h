// The host that shows the virtual PC in a window and plays its speaker, with SDL2. The game
// runs on a thread of its own; this host's window, keyboard and sound live on the main
// thread and the audio thread. This header keeps SDL out of its includers.
//
// Every way out ends the same: closing the window, the game's own end, Ctrl+C, SIGTERM and
// SIGHUP (with InstallStopSignals) give status 0; losing the display gives status 1 and one
// line, once the game has stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "flow/run_game.h"
#include "hosting/key_feeder.h"
#include "machine/host.h"

namespace moonbarr {

struct SdlOptions {
  bool mute = false;
  bool fullscreen = false;
  std::optional<int> scale;   // window size as a multiple of 640 x 480
  bool integerScale = false;  // the picture at a whole multiple of 640 x 480 only
  // Scripted keys, each named in the title first, and the computer's, paced like a
  // person's; while the computer aims, a person's Esc and F1 still count. In a network
  // game the person's keys count only at his own waits, and the title says whose turn it
  // is; a failed connection keeps the window, with the reason in its title, until it is
  // closed or a key is pressed.
  KeyFeeder keys;
  std::string snapshotDir;     // a PNG at each key wait, when given
  std::string screenshotPath;  // the last key wait's picture, at the end, when given
};

class SdlHost : public Host, public ToneSink {
 public:
  explicit SdlHost(SdlOptions options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Opens the window and the sound. Returns an empty string, or the one line that says why
  // the game cannot run.
  std::string Open();
  // Runs the game on a thread of its own until it ends, the window is closed or a stop
  // signal comes; returns the exit status.
  int Run(const std::function<GameEnd()>& game);
  // What the title says after the game's name until the first key wait ("connecting ...").
  // Any thread.
  void SetStatus(const std::string& text);
  // Whether the window has been closed (or Ctrl+C or SIGTERM came). Any thread.
  bool Closing() const;

  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey() override;
  void ToneScheduled(const ToneEvent& tone) override;
  void TonesCut(std::int64_t at) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace moonbarr
