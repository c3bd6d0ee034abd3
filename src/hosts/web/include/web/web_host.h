// The host of the game in a web page. The game runs on the page's own thread and hands it
// back at every wait (the build's Asyncify turns the waits into awaits): the page's clock
// paces it, the canvas shows its screen, the page's keyboard and touch controls type, the
// page's audio worklet plays its speaker, and its screen reader hears what changed. The rules of
// play are the play session's; the page keeps only its effects. The page's side is page/page.js;
// the two talk through the small functions of page_bridge.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/run_game.h"
#include "hosting/host_effects.h"
#include "hosting/pad_board.h"
#include "hosting/play_session.h"
#include "hosting/run_plan.h"
#include "hosting/settings.h"
#include "web/browser_keys.h"
#include "web/page_speech.h"

namespace moonbarr {

class NetworkGame;

class WebHost final : public GameHost, public ToneSink, HostEffects, SessionClock {
 public:
  // Runs the plan's series to its end, typing its keys: a replay's first, and the
  // computer's at its waits, paced as a person types. A network game meets the other player
  // at the page's relay first: the host shows its code and waits for its guest, the guest
  // and the spectator play the host's series. Returns how it ended; the replay of the run,
  // which holds the computer's keys too, is then replay().
  GameEnd Run(const RunPlan& plan);
  const std::string& replay() const { return replay_; }

  // The page's settings, as it kept them (the text of a settings file), before the first
  // run; the page hears those it carries out.
  void LoadSettings(std::string_view text);
  // The settings as the page keeps them, for the next run's plan.
  Settings KeptSettings() const;
  // A run's opponent, as the page's select boxes show it.
  void ShowOpponent(const Settings& settings);

  // From the page while the game waits: a key going down. Returns what it meant. While the
  // menu is open, it takes the keys but the page's own.
  KeyAction::Kind KeyDown(const BrowserKey& event);
  // From the page: a look at a gamepad (see LookAtBrowserPad).
  void Pad(int index, std::string_view id, int buttons, int x, int y);
  // From the page: one of its touch controls (page_touch.h) was pressed, typing its key.
  void Touch(std::string_view control);
  // From the page: its Menu button opens or closes the pause menu; a tap on a row of the
  // open menu's panel; its Sound button; the page went in or out of fullscreen.
  void ToggleMenu();
  void MenuTap(int row);
  void ToggleSound();
  void FullscreenChanged(bool on);
  // From the page: ends the run at its next wait, as a closed window does.
  void Stop();
  // From the page: the screen as a PNG file, for the page to save.
  std::vector<std::uint8_t> Screenshot() const;

  // GameHost.
  std::int64_t Now() override;
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey(const KeyWaitInfo& wait) override;
  void ShellLanded(Impact impact) override;
  void MachineStarted(const MachineView& machine) override;
  void MachineStopped() override;
  void ToneScheduled(const ToneEvent& tone) override;
  void TonesCut(std::int64_t at) override;

 private:
  // HostEffects.
  std::string SetSound(bool on, int volume) override;
  bool SetFullscreen(bool on) override;
  void SetIntegerScale(bool on) override;
  std::string SaveScreenshot(const std::string& folder) override;
  void ShowPanel(const TextPanel& panel) override;
  void HidePanel() override;
  void FreezeClock() override;
  void ThawClock() override;
  void KeepSetting(Setting which, const Settings& now) override;
  void ShowStatus(const std::string& status) override;
  void ShowNote(const std::string& note) override;
  void Say(const std::string& line) override;
  void Rumble(const RumbleStrength& rumble) override;
  void Quit() override;
  void ShowKeyWait(const KeyWaitInfo& wait, PersonsKeys keys) override;
  // SessionClock.
  void Rest(std::int64_t deadline) override;
  void Wake() override;

  // The page's clock, standing still while the menu is open.
  double PageNow() const;
  std::int64_t RealNow() const;
  // Puts the screen on the canvas if it changed, at most once a frame unless forced.
  void ShowScreen(bool force);
  // Gives the page its thread for this long (below 0: until woken), then checks that the
  // run goes on.
  void Yield(std::int64_t ns);
  // A network game's lines that have come are handled, and the session looks whether the
  // other player is away.
  void Pump();

  double originMs_ = 0;  // the page's clock when the run started
  std::int64_t clock_ = 0;
  bool stop_ = false;
  bool woken_ = false;
  std::optional<MachineView> machine_;
  std::uint64_t shownVersion_ = ~0ULL;
  std::int64_t shownAt_ = 0;
  std::vector<std::uint32_t> rgba_;
  std::string replay_;

  Settings settings_;               // in force between runs
  std::string keptSettings_;        // as the page keeps them
  std::optional<double> heldAtMs_;  // the page's clock when the menu opened, while it is open
  Narrator narrator_;
  PadBoard pads_;
  std::optional<PlaySession> session_;  // while a run is under way
  NetworkGame* network_ = nullptr;      // while a network game's run is under way
};

}  // namespace moonbarr
