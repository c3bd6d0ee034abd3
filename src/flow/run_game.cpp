#include "flow/run_game.h"

#include "flow/program.h"
#include "machine/program_exit.h"

#include "machine/forbidden.h"

namespace moonbarr {

GameEnd RunGame(Host& host, const RunConfig& config) {
  StartMachine(host, config);
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return {exit.status(), exit.what()};
  }
  return {kExitNormal, ""};
}

}  // namespace moonbarr
