/*
 * Turns the stop signals into a flag to check and a pipe whose read end turns readable, so that a
 * loop asleep in poll wakes too.
 */
#include "hosting/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace moonbarr {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopRequested = 0;
int bell[2] = {-1, -1};  // read end, write end

extern "C" void OnStopSignal(int) {
  // write can change errno, which the interrupted code may be about to read.
  const int saved = errno;
  stopRequested = 1;
  if (bell[1] >= 0) {
    const char ring = 1;
    [[maybe_unused]] const ssize_t written = write(bell[1], &ring, 1);
  }
  errno = saved;
}

}  // namespace

void InstallStopSignals() {
  // Non-blocking, so a full pipe cannot hang the handler.
  if (bell[0] < 0 && pipe2(bell, O_CLOEXEC | O_NONBLOCK) != 0) bell[0] = bell[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

bool StopRequested() {
  return stopRequested != 0;
}

int StopSignalDescriptor() {
  return bell[0];
}

}  // namespace moonbarr
