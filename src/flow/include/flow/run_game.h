// The one way to run the game: every host, test and benchmark starts it here.
#pragma once

#include <string>

#include "flow/game_host.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace moonbarr {

// How a run ended: the exit status and at most one line for standard error.
struct GameEnd {
  int status = 0;
  std::string message;
};

// Starts a fresh machine on the host with the configuration and runs the whole program on
// it, to its end or until a service or the host stops it. The machine stays as the run
// left it until the next run.
GameEnd RunGame(GameHost& host, const RunConfig& config);
// The same on a host of the machine alone (a test's, a benchmark's), which is told nothing
// of the key waits.
GameEnd RunGame(Host& host, const RunConfig& config);

}  // namespace moonbarr
