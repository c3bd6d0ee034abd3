#include <cassert>

#include "machine/program_exit.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {
std::unique_ptr<Machine> current;
}

Machine& TheMachine() {
  assert(current && "the machine is used before StartMachine");
  return *current;
}

void StartMachine(Host& host, const RunConfig& config) {
  current = std::make_unique<Machine>();
  current->host = &host;
  current->config = config;
}

KeyboardBuffer& Keyboard() {
  return TheMachine().keyboard;
}

std::uint64_t ScreenVersion() {
  return TheMachine().screenVersion;
}

std::int64_t DayStartNs() {
  return MicrosecondsOfDay(TheMachine().config.clock) * 1000;
}

void Fatal(const std::string& what) {
  throw ProgramExit(kExitCannotRun, "moonbarr: illegal function call: " + what);
}

}  // namespace moonbarr
