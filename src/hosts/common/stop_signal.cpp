/*
 * Turns SIGINT and SIGTERM into a flag to be polled, as a signal handler may do little more than
 * set one.
 */
#include "hosting/stop_signal.h"

#include <csignal>

namespace moonbarr {

namespace {
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int) {
  stopRequested = 1;
}
}  // namespace

void InstallStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() {
  return stopRequested != 0;
}

}  // namespace moonbarr
