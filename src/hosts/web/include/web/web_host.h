// The host of the game in a web page. The game runs on the page's own thread and hands it
// back at every wait (the build's Asyncify turns the waits into awaits): the page's clock
// paces it, the canvas shows its screen, the page's keyboard types, and the page's audio
// worklet plays its speaker. The page's side is page/page.js; the two talk through the
// small functions of web_host.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flow/run_game.h"
#include "hosting/key_feeder.h"
#include "machine/host.h"
#include "web/browser_keys.h"

namespace moonbarr {

class WebHost : public Host, public ToneSink {
 public:
  // Runs one series to its end, typing the feeder's keys: a replay's first, and the
  // computer's at its waits, paced as a person types. Returns how it ended; the replay of
  // the run, which holds the computer's keys too, is then replay().
  GameEnd Run(RunConfig config, KeyFeeder feeder);
  const std::string& replay() const { return replay_; }

  // From the page while the game waits: a key going down. Returns what it meant. While the
  // computer answers, only the person's Esc and F1 are typed.
  KeyAction::Kind KeyDown(const BrowserKey& event);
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
  std::int64_t RealNow() const;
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
};

}  // namespace moonbarr
