// The host of the game in a web page. The game runs on the page's own thread and hands it
// back at every wait (the build's Asyncify turns the waits into awaits): the page's clock
// paces it, the canvas shows its screen, the page's keyboard types, and the page's audio
// worklet plays its speaker. The page's side is page/page.js; the two talk through the
// small functions of web_host.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/run_game.h"
#include "hosting/key_feeder.h"
#include "hosting/pause_menu.h"
#include "hosting/settings.h"
#include "machine/host.h"
#include "web/browser_keys.h"
#include "web/page_pads.h"

namespace moonbarr {

class WebHost : public Host, public ToneSink {
 public:
  // Runs one series to its end, typing the feeder's keys: a replay's first, and the
  // computer's at its waits, paced as a person types. Returns how it ended; the replay of
  // the run, which holds the computer's keys too, is then replay().
  GameEnd Run(RunConfig config, KeyFeeder feeder);
  const std::string& replay() const { return replay_; }

  // The page's settings, as it kept them (the text of a settings file), before the first
  // run; the page hears those it carries out.
  void LoadSettings(std::string_view text);
  // The settings as the page keeps them, under those the address sets for a run.
  Settings KeptSettings() const;
  // A run from the page's address plays against this opponent (none, left, right or
  // both); the page's select boxes show it.
  void RunOpponent(const std::string& computer, int level);

  // From the page while the game waits: a key going down. Returns what it meant. While the
  // computer answers, only the person's Esc and F1 are typed; while the menu is open, it
  // takes the keys but the page's own.
  KeyAction::Kind KeyDown(const BrowserKey& event);
  // From the page: a look at a gamepad (see PagePads::Look).
  void Pad(int index, std::string_view id, int buttons, int x, int y);
  // From the page: its Menu button opens or closes the pause menu; its Sound button; the
  // page went in or out of fullscreen; the menu's layer changed its size.
  void ToggleMenu();
  void ToggleSound();
  void FullscreenChanged(bool on);
  void DrawMenu();
  // From the page: ends the run at its next wait, as a closed window does.
  void Stop();
  // From the page: the screen as a PNG file, for the page to save.
  std::vector<std::uint8_t> Screenshot() const;

  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey() override;
  void ToneScheduled(const ToneEvent& tone) override;
  void TonesCut(std::int64_t at) override;

 private:
  // The page's clock, standing still while the menu is open.
  double PageNow() const;
  std::int64_t RealNow() const;
  // Answers the key wait the game is at, which began at began. Returns false when the
  // person was waited for and the menu chose a new opponent meanwhile: the wait is to be
  // answered anew.
  bool AnswerKeyWait(std::int64_t began);
  // The opponent chosen in the menu plays from now on.
  void TakeOpponent();
  // A shell that came down since the last look has the gamepads rumble.
  void NoteImpact();
  // A key press from the person, by keyboard or gamepad.
  void Type(const KeyPress& key);
  void PadPress(int slot, PadControl control);
  void OpenMenu();
  void CloseMenu();
  void MenuPress(MenuKey key);
  // A setting the menu or the page changed takes effect and is kept.
  void Apply(Setting which);
  // Puts the screen on the canvas if it changed, at most once a frame unless forced.
  void Show(bool force);
  // Gives the page its thread until the game clock may stand at the deadline; with
  // untilKey, only until a key is typed. Returns whether a key came first.
  bool Rest(std::int64_t deadline, bool untilKey);
  // Gives the page its thread for this long (forever: until woken), then checks that the
  // run goes on.
  void Yield(std::int64_t ns);

  double originMs_ = 0;  // the page's clock when the run started
  std::int64_t clock_ = 0;
  bool stop_ = false;
  bool running_ = false;          // a run is under way
  bool started_ = false;          // the machine exists: a run has started
  bool realKeys_ = true;          // the player's keys count once the scripted ones are typed
  bool computerAnswers_ = false;  // the computer answers the key wait the game is at
  KeyFeeder feeder_;
  std::uint64_t shownVersion_ = ~0ULL;
  std::int64_t shownAt_ = 0;
  std::vector<std::uint32_t> rgba_;
  std::string replay_;
  std::uint32_t seed_ = 0;

  Settings settings_;         // in force
  std::string keptSettings_;  // as the page keeps them
  std::optional<PauseMenu> menu_;
  double heldAtMs_ = 0;  // the page's clock when the menu opened
  std::vector<std::uint32_t> overlay_;
  PagePads pads_;
  std::vector<PadEvent> padEvents_;
  // The key wait the game is at, for the gamepads: what their buttons mean and whose count.
  KeyWait keyWait_ = KeyWait::None;
  int currentPlayer_ = 1;
  // The opponent chosen in the menu, until the game takes it at a key wait.
  std::optional<std::pair<std::string, int>> newOpponent_;
  int impactsSeen_ = 0;
};

}  // namespace moonbarr
