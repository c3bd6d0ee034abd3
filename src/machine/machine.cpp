/*
 * Owns the process's one machine, which StartMachine creates and the free functions and
 * MachineView then reach, so StartMachine has to run before them.
 */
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

MachineView StartMachine(Host& host, const RunConfig& config) {
  // A second start destroys the earlier machine, and with it whatever its views and references
  // pointed to.
  current = std::make_unique<Machine>();
  // Only the address is kept, so the host must outlive the machine's use of it.
  current->host = &host;
  current->config = config;
  return MachineView(*current);
}

KeyboardBuffer& MachineView::keyboard() const {
  return machine_->keyboard;
}

std::uint64_t MachineView::screenVersion() const {
  return machine_->screenVersion;
}

ScreenImage MachineView::Capture() const {
  return CaptureScreenOf(*machine_);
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
