// One play session: the rules every host with a person at it shares, whatever shows the
// picture. Which of the person's presses count and when, what a pad's press means, the pause
// menu and what its choices do, and what answers each key wait: a scripted key shown first,
// the computer's key after its thinking time, the other machine's key, or the person's. The
// host hands it the person's events and the game's key waits, and supplies the effects
// (HostEffects) and the clock (SessionClock); it reads no state of the game or the machine.
//
// Two threads may use a session: the one that hands it the person's events (keys, pads, the
// menu, the page's buttons) and the game's thread (the key waits, the shells, the machine's
// start and end). On the page both are one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flow/game_host.h"
#include "hosting/host_effects.h"
#include "hosting/key_feeder.h"
#include "hosting/key_mapping.h"
#include "hosting/pad_board.h"
#include "hosting/pause_menu.h"
#include "hosting/settings.h"

namespace moonbarr {

class PlaySession {
 public:
  // pads: the host's, which may outlive the session; settings: in force for the run (the
  // kept ones under the command line's); seed: the series', from which an opponent chosen in
  // the menu draws its random numbers; feeder: the keys the run types by itself and the
  // other machine, if any.
  PlaySession(HostEffects& effects, SessionClock& clock, PadBoard& pads, Settings settings,
              std::uint32_t seed, KeyFeeder feeder);
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // The game's thread.
  // The run's machine: from now on the person's keys reach its keyboard. Keys that come
  // before are dropped, as keys typed before a PC is switched on are.
  void MachineStarted(const MachineView& machine);
  void MachineStopped();
  // Answers the key wait, which began at the game's clock's began (what the host did for it
  // since, showing the screen, is part of the pause before the computer types): returns once
  // the machine's keyboard holds its key. Throws ProgramExit when the run is to end (the
  // clock's Rest says so) or the connection to the other machine failed.
  void WaitForKey(const KeyWaitInfo& wait, std::int64_t began);
  // A shell came down: the pads rumble, if the person wants them to.
  void ShellLanded(Impact impact);
  // Whether the game's thread must stop waiting: the connection to the other machine failed.
  // Any thread.
  bool PartnerFailed() const;
  // Throws ProgramExit, with the line that says why, once the connection failed.
  void CheckPartner() const;
  // Whether this machine's player came back to a network game and its game still catches up
  // on the keys taken before: the host plays it at once, without the game's pauses.
  bool CatchingUp() const;

  // The events' thread.
  // A key went down, as the host's key mapping reads it, and as the menu reads it.
  void KeyDown(const KeyAction& action, std::optional<MenuKey> menuKey);
  // A key the person typed (a key-down's key, or one of a text's): counts only where the
  // person answers; while the computer answers, only Esc and F1 do.
  void PersonPressed(const KeyPress& key);
  // A tap (or a click) on the open menu's panel, on this row of its cells.
  void MenuTap(int row);
  // What the host's pad board says its looks and repeats did.
  void PadEvents(const std::vector<PadEvent>& events);
  // The page's buttons and the window's own keys.
  void ToggleMenu();
  void ToggleSound();
  void ToggleFullscreen();
  // The picture went in or out of fullscreen by the host's own doing (the browser's Esc).
  void FullscreenChanged(bool on);
  // The window's size the person left it at, kept for the next run.
  void WindowSized(const WindowSize& size);
  void Screenshot();
  bool menuOpen() const { return menu_.has_value(); }
  // Looks whether the other player has dropped out of a game at a relay: while the relay
  // keeps his seat, a panel says so over the picture and the game's clock stands still, as
  // under the menu, which cannot open meanwhile; the person's keys do nothing.
  void LookAtPartner();
  // The run ends: the menu closes, as it would on Resume.
  void CloseMenu();

  // Either thread: the settings as the session has them now.
  Settings settings() const;
  // The status the host shows after the game's name.
  std::string status() const;

 private:
  bool AnswerKeyWait(const KeyWaitInfo& wait, std::int64_t began);
  // Rests until the deadline or until done() holds, looking again whenever woken.
  template <class Done>
  void RestUntil(std::int64_t deadline, Done done);
  void TakeOpponent();
  bool PersonAnswersNow() const;
  void Push(const KeyPress& key);
  bool KeyboardEmpty() const;
  void OpenMenu();
  void MenuPress(MenuKey key);
  void Do(const MenuCommand& command);
  void PadPress(int slot, PadControl control);
  // A setting changed in the menu or by the host's keys takes its entry's effect and is kept.
  void Apply(Setting which);
  void Keep(Setting which);
  // The events' thread's: the player the away panel waits for.
  std::optional<Seat> awayShown_;
  void UpdateStatus();

  HostEffects& effects_;
  SessionClock& clock_;
  const std::uint32_t seed_;

  mutable std::mutex mutex_;
  // Under the mutex: what both threads look at.
  Settings settings_;
  KeyFeeder feeder_;
  KeyboardBuffer* keyboard_ = nullptr;
  KeyWaitInfo wait_;
  bool realKeys_ = true;          // the person's keys count: the scripted ones are all typed
  bool computerAnswers_ = false;  // only the person's Esc and F1 count
  bool personAnswers_ = true;     // at the other machine's waits nothing of the person's counts
  bool keysGoOver_ = false;       // the person's keys go to the other machine's game
  std::optional<std::pair<std::string, int>> newOpponent_;  // chosen in the menu, not yet taken
  std::string turn_;                                        // whose turn it is
  std::string shownKey_;                                    // a scripted key named before it acts
  std::string status_;                                      // as last shown

  // The events' thread only.
  std::optional<PauseMenu> menu_;
  PadBoard& pads_;
  std::string soundError_;        // why there is no sound, as last said
  std::atomic<int> padCount_{0};  // read by the game's thread too
};

}  // namespace moonbarr
