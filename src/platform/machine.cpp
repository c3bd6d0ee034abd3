/*
 * Holds the process's one virtual PC and hands out access to it. StartMachine must come first:
 * until then Pc(), which the setters and getters go through, throws ProgramExit. A second start
 * destroys the earlier machine, so references taken from Pc() or Keyboard() must not be kept
 * across it.
 */
#include "platform/machine_state.h"
#include "platform/program_exit.h"

namespace moonbarr {

namespace {
std::unique_ptr<Machine> current;
}

Machine& Pc() {
  if (!current) throw ProgramExit(kExitCannotRun, "moonbarr: the virtual PC was not started");
  return *current;
}

void StartMachine(Host& host, const MachineConfig& config) {
  current = std::make_unique<Machine>();
  current->host = &host;
  current->config = config;
}

void SetToneSink(ToneSink* sink) {
  Pc().toneSink = sink;
}

void SetKeyObserver(std::function<void(KeyPress)> observer) {
  Pc().keyObserver = std::move(observer);
}

KeyboardBuffer& Keyboard() {
  return Pc().keyboard;
}

std::uint64_t ScreenVersion() {
  return Pc().screenVersion;
}

std::int64_t DayStartNs() {
  return MicrosecondsOfDay(Pc().config.clock) * 1000;
}

void Fatal(const std::string& what) {
  throw ProgramExit(kExitCannotRun, "moonbarr: illegal function call: " + what);
}

}  // namespace moonbarr
