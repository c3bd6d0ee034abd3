// The host that shows the virtual PC in a window and plays its speaker, with SDL2. The game
// runs on a thread of its own; this host's window, keyboard, gamepads and sound live on the
// main thread and the audio thread. The rules of play are the play session's; the window
// keeps only its effects. This header keeps SDL out of its includers.
//
// F12 or a gamepad's Start opens a pause menu over the picture (never on the machine's
// screen): while it is open the game's clock stands still, so that the game runs on exactly
// as it would have without it.
//
// What the program says to the person shows in the picture as well as on standard error: a
// passing line (a screenshot saved, no sound, the settings file's bad lines) in a panel in
// the picture's corner for a few seconds; and until the menu has been opened once (the
// setting menu-opened), the title and, for a few seconds, that corner say "F12: menu". A
// line that ends the program (a failed or lost connection) shows in a panel in the middle,
// and the title, until a key, a click or a button, or ten seconds; the program then ends
// with the game's status.
//
// Every way out ends the same: closing the window, quitting from the menu, the game's own
// end, Ctrl+C, SIGTERM and SIGHUP (with InstallStopSignals) give status 0; losing the
// display gives status 1 and one line, once the game has stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "flow/run_game.h"
#include "hosting/key_feeder.h"
#include "hosting/settings.h"
#include "machine/host.h"

namespace moonbarr {

struct SdlOptions {
  // The window's settings for the run: the settings file's, and over them the command line's.
  // Without sound the audio device is opened only when the menu turns the sound on.
  Settings settings;
  std::optional<int> scale;  // the window's size as a multiple of 640 x 480, over the settings'
  // Keeps a setting the player changed in the window (in the menu, with F11, by resizing it);
  // called on the main thread.
  std::function<void(Setting, const Settings&)> remember;
  // The series' seed, for a computer opponent chosen in the menu.
  std::uint32_t seed = 0;
  // Scripted keys, each named in the title first, and the computer's, paced like a
  // person's; while the computer aims, a person's Esc and F1 still count. In a network
  // game the person's keys count only at his own waits, and the title says whose turn it
  // is.
  KeyFeeder keys;
  // A line the program already said on standard error before the window opened (the
  // settings file's bad lines), shown in the picture's corner for a while too.
  std::string notice;
  std::string snapshotDir;     // a PNG at each key wait, when given
  std::string screenshotPath;  // the last key wait's picture, at the end, when given
};

class SdlHost : public GameHost, public ToneSink {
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
  void ShowStatus(const std::string& text);
  // Whether the window has been closed (or Ctrl+C or SIGTERM came). Any thread.
  bool Closing() const;

  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey(const KeyWaitInfo& wait) override;
  void ShellLanded(Impact impact) override;
  void MachineStarted(const MachineView& machine) override;
  void MachineStopped() override;
  void ToneScheduled(const ToneEvent& tone) override;
  void TonesCut(std::int64_t at) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace moonbarr
