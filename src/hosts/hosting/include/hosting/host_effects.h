// What a host does for its play session: the effects only the host can have, and the clock
// the game's thread waits on. The session holds the rules; a host keeps only these.
#pragma once

#include <cstdint>
#include <string>

#include "flow/game_host.h"
#include "hosting/rumble.h"
#include "hosting/settings.h"
#include "hosting/text_panel.h"

namespace moonbarr {

// What the person's keys do at a key wait: nothing (the keys are being replayed, or the
// player at the other machine answers), only Esc and F1 (the computer answers), or all.
enum class PersonsKeys { kNone, kEscAndF1, kAll };

// Called by the session on the thread that hands it the person's events (the window's main
// thread, the page's one thread), unless a method says "any thread".
class HostEffects {
 public:
  virtual ~HostEffects() = default;
  // Sound on or off, at a volume of 0..100. Returns an empty string, or why no sound can be
  // played (no audio device).
  virtual std::string SetSound(bool on, int volume) = 0;
  // Returns whether the picture is fullscreen afterwards.
  virtual bool SetFullscreen(bool on) = 0;
  virtual void SetIntegerScale(bool on) = 0;
  // Saves what the screen shows, in the folder where the host keeps pictures; returns the
  // line that says where it went, or why it could not.
  virtual std::string SaveScreenshot(const std::string& folder) = 0;
  // A panel over the picture, never on the machine's screen; or none.
  virtual void ShowPanel(const TextPanel& panel) = 0;
  virtual void HidePanel() = 0;
  // The game's clock stands still (the menu is open), then runs on from where it stood.
  virtual void FreezeClock() = 0;
  virtual void ThawClock() = 0;
  // Keeps a setting the person changed, for the next runs.
  virtual void KeepSetting(Setting which, const Settings& now) = 0;
  // What is said after the game's name (the window's title, the line under the page's
  // picture): whose turn it is, a scripted key. Any thread.
  virtual void ShowStatus(const std::string& status) = 0;
  // A note that passes by itself after a moment: a pad came or went.
  virtual void ShowNote(const std::string& note) = 0;
  // A line for the person that the program also writes to its log (a saved screenshot).
  virtual void Say(const std::string& line) = 0;
  // Every pad that can rumbles so. Any thread.
  virtual void Rumble(const RumbleStrength& rumble) = 0;
  // The person quits (the menu's Quit): the run ends as a closed window ends it.
  virtual void Quit() = 0;
  // Game thread: the key wait the game is at and what the person's keys do there; told again
  // when that changes while the game waits (an opponent chosen in the menu).
  virtual void ShowKeyWait(const KeyWaitInfo& wait, PersonsKeys keys) {
    static_cast<void>(wait);
    static_cast<void>(keys);
  }
};

// The game's clock as the game's thread waits on it.
class SessionClock {
 public:
  virtual ~SessionClock() = default;
  // The game's clock, in nanoseconds since the run's start; it stands still while frozen.
  virtual std::int64_t Now() = 0;
  // Game thread: returns once the game's clock reaches the deadline, or sooner when woken
  // (also by a Wake that came since the last Rest returned). Throws ProgramExit when the run
  // is to end (the window closed, a stop signal).
  virtual void Rest(std::int64_t deadline) = 0;
  // Any thread: the resting game thread looks again.
  virtual void Wake() = 0;
  // Whether keys the run types by itself come at a person's pace (a scripted key named
  // first, the computer thinking); a host without a person types them at once.
  virtual bool paced() const { return true; }
  // Game thread: the person's key is awaited, no key of the run's own is left. A host
  // without a person ends the run here (throws ProgramExit).
  virtual void PersonAwaited() {}
};

// A host without effects: no picture, no sound, no settings kept (headless runs, tests).
class NoEffects : public HostEffects {
 public:
  std::string SetSound(bool, int) override { return ""; }
  bool SetFullscreen(bool) override { return false; }
  void SetIntegerScale(bool) override {}
  std::string SaveScreenshot(const std::string&) override { return ""; }
  void ShowPanel(const TextPanel&) override {}
  void HidePanel() override {}
  void FreezeClock() override {}
  void ThawClock() override {}
  void KeepSetting(Setting, const Settings&) override {}
  void ShowStatus(const std::string&) override {}
  void ShowNote(const std::string&) override {}
  void Say(const std::string&) override {}
  void Rumble(const RumbleStrength&) override {}
  void Quit() override {}
};

}  // namespace moonbarr
