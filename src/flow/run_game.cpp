/*
 * Joins a host to the game for one run: starts the machine, runs the program on it and turns its
 * end into a status and a message. The machine's calls pass through HostBridge, which adds what
 * the game knows, the key wait and the landed shells. A host of the machine alone is first wrapped
 * as a game host, so both kinds take the same path.
 */
#include "flow/run_game.h"

#include "flow/program.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "scoring/scoring.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

// Between the machine and the game's host: the host hears of each key wait and each shell
// that comes down, without reading the game's state.
class HostBridge final : public Host {
 public:
  explicit HostBridge(GameHost& host) : host_(host) {}
  std::int64_t Now() override { return host_.Now(); }
  void SleepUntil(std::int64_t deadline) override {
    NoteShells();
    host_.SleepUntil(deadline);
  }
  void WaitForKey() override {
    NoteShells();
    host_.WaitForKey(DescribeKeyWait(state));
  }

 private:
  // Called before each sleep and key wait is passed on, so the host hears of a landing first.
  // Comparing the count, not the kind of impact, also tells two misses in a row apart.
  void NoteShells() {
    if (state.impacts == shells_) return;
    shells_ = state.impacts;
    host_.ShellLanded(LastImpact(state));
  }

  GameHost& host_;
  int shells_ = 0;
};

// A host of the machine alone, as a game's host.
class MachineOnlyHost final : public GameHost {
 public:
  explicit MachineOnlyHost(Host& host) : host_(host) {}
  std::int64_t Now() override { return host_.Now(); }
  void SleepUntil(std::int64_t deadline) override { host_.SleepUntil(deadline); }
  void WaitForKey(const KeyWaitInfo&) override { host_.WaitForKey(); }

 private:
  Host& host_;
};

// Hands the host the machine for the run's length, whichever way the run ends.
class MachineLent {
 public:
  MachineLent(GameHost& host, const MachineView& machine) : host_(host) {
    host_.MachineStarted(machine);
  }
  // Runs on a normal return and when an exception unwinds the run, so MachineStarted gets its
  // matching call.
  ~MachineLent() { host_.MachineStopped(); }
  MachineLent(const MachineLent&) = delete;
  MachineLent& operator=(const MachineLent&) = delete;

 private:
  GameHost& host_;
};

}  // namespace

KeyWaitInfo DescribeKeyWait(const GameState& s) {
  KeyWaitInfo wait;
  wait.game = &s;
  wait.kind = s.keyWait;
  wait.player = s.currentPlayer;
  wait.shells = s.impacts;
  wait.lastShell = LastImpact(s);
  wait.lastShellDistance = s.enemyGunDistance;
  wait.shotsFired = s.shotsFired;
  wait.scenes = s.scenesStarted;
  wait.gameNumber = s.gameNumber;
  wait.adjustingAngle = s.adjustingAngle;
  wait.wind = s.windSpeed;
  for (int p = 1; p <= 2; ++p) {
    wait.angle[p] = s.gunAngle[p];
    wait.speed[p] = s.gunSpeed[p];
    wait.men[p] = s.menLeft[p];
    wait.gamesWon[p] = s.gamesWon[p];
    wait.casualties[p] = s.totalCasualties[p];
    wait.gameCasualties[p] = s.gameCasualties[p];
    // At other waits, or with no game played, the rating fields keep their defaults.
    if (s.keyWait == KeyWait::FarewellKey && s.gameNumber > 0) {
      const PlayerRating rating = RatingOf(s, p);
      wait.percentWon[p] = rating.percentWon;
      const std::string rate = FormatUsing(kCasualtyRateFormat, rating.casualtyRate);
      // Drops the leading spaces of the formatted number, so that "  11.3" is handed on as "11.3".
      wait.casualtyRate[p] = rate.substr(rate.find_first_not_of(' '));
      wait.overallRating[p] = rating.overall;
    }
  }
  return wait;
}

GameEnd RunGame(GameHost& host, const RunConfig& config) {
  HostBridge bridge(host);
  const MachineView machine = StartMachine(bridge, config);
  // Declared after bridge and so destroyed before it: the host hears MachineStopped while the
  // bridge still exists.
  const MachineLent lent(host, machine);
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return {exit.status(), exit.what()};
  }
  return {kExitNormal, ""};
}

GameEnd RunGame(Host& host, const RunConfig& config) {
  MachineOnlyHost game(host);
  return RunGame(game, config);
}

}  // namespace moonbarr
