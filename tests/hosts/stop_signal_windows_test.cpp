// Ctrl+C in the console asks the run to stop: it only raises the flag, so the program ends
// normally at its next wait. It is tried in a process with a console of its own. (Ctrl+Break
// takes the same way, but Wine cannot send it.)
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "hosting/stop_signal.h"

namespace moonbarr {
namespace {

constexpr const char* kEventVariable = "MOONBARR_CONSOLE_EVENT";

// In the child, before the tests: sends its console the event and exits with 0 if that left
// the process running with the flag raised, 2 if the event could not be sent. The console
// calls the handler on a thread of its own, a moment later.
const bool kChild = [] {
  const char* event = std::getenv(kEventVariable);
  if (!event) return false;
  InstallStopSignals();
  const bool before = StopRequested();
  if (!GenerateConsoleCtrlEvent(static_cast<DWORD>(std::atoi(event)), 0)) std::exit(2);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!StopRequested() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::exit(!before && StopRequested() ? 0 : 1);
}();

TEST(StopSignals, CtrlCRaisesTheFlagInsteadOfKilling) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
  for (const DWORD event : {CTRL_C_EVENT}) {
    SetEnvironmentVariableA(kEventVariable, std::to_string(event).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring command = L"\"" + std::wstring(self) + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, &startup, &child));
    SetEnvironmentVariableA(kEventVariable, nullptr);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 60'000), WAIT_OBJECT_0) << event;
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    EXPECT_EQ(status, 0U) << event;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
}

}  // namespace
}  // namespace moonbarr
