// Ctrl+C and Ctrl+Break in the console ask the run to stop: each only raises the flag, so
// the program ends normally at its next wait. Each is tried in a process of its own, as the
// flag stays raised.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "hosting/stop_signal.h"

namespace moonbarr {
namespace {

// In the child: exits with 0 if the event left the process running with the flag raised.
// The console calls the handler on a thread of its own, a moment later.
[[noreturn]] void Send(DWORD event) {
  AllocConsole();
  InstallStopSignals();
  const bool before = StopRequested();
  GenerateConsoleCtrlEvent(event, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!StopRequested() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::exit(!before && StopRequested() ? 0 : 1);
}

TEST(StopSignals, CtrlCAndCtrlBreakRaiseTheFlagInsteadOfKilling) {
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    EXPECT_EXIT(Send(event), testing::ExitedWithCode(0), "") << event;
  }
}

}  // namespace
}  // namespace moonbarr
