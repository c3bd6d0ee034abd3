/*
 * Builds a seeded battlefield by running the start-up and one game start on a host whose clock
 * jumps straight to each deadline.
 */
#include "support/fresh_battlefield.h"

#include "battlefield/battlefield.h"
#include "flow/program.h"
#include "game/start_up.h"
#include "machine/machine.h"
#include "machine/program_exit.h"

namespace moonbarr::test {

void QuietHost::SleepUntil(std::int64_t deadline) {
  // A deadline already past leaves the clock alone, so time never runs backwards.
  if (deadline > now_) now_ = deadline;
}

void QuietHost::WaitForKey() {
  throw ProgramExit(kExitKeysUsedUp, "a fresh battlefield has no keys");
}

void FreshBattlefield(Host& host, std::uint32_t seed) {
  RunConfig config;
  config.seed = seed;
  StartMachine(host, config);
  // The state is global, so an earlier battlefield must be cleared before StartUp.
  state = GameState{};
  StartUp();
  state.actionSpeed = 9;
  state.flightDelay = 0;
  InitGraphicsScreen();
  StartGame();
  state.currentPlayer = 1;
}

}  // namespace moonbarr::test
