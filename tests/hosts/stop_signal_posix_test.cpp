// Ctrl+C, SIGTERM and SIGHUP (a closed terminal) ask the run to stop: each only raises the
// flag and rings the descriptor, so the program ends normally at its next wait. Each signal
// is tried in a process of its own, as the flag stays raised.
#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hosting/stop_signal.h"

namespace moonbarr {
namespace {

// In the child: exits with 0 if the signal left the process running, the flag raised and
// the descriptor readable.
[[noreturn]] void Signal(int signal) {
  InstallStopSignals();
  const bool before = StopRequested();
  std::raise(signal);
  pollfd ring{StopSignalDescriptor(), POLLIN, 0};
  std::exit(!before && StopRequested() && poll(&ring, 1, 0) == 1 ? 0 : 1);
}

TEST(StopSignals, EachRaisesTheFlagAndRingsTheDescriptorInsteadOfKilling) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(Signal(signal), testing::ExitedWithCode(0), "") << strsignal(signal);
  }
}

}  // namespace
}  // namespace moonbarr
