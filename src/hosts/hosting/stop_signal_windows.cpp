#include <windows.h>

#include <atomic>

#include "hosting/stop_signal.h"

namespace moonbarr {

namespace {

std::atomic<bool> stopRequested = false;

// Runs on a thread of the console's own.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  stopRequested = true;
  // Ctrl+C and Ctrl+Break are handled so. A closed console, a logoff or a shutdown ends the
  // process when this returns: it waits instead, while the program ends by itself, until
  // Windows' own time for it is up.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

void InstallStopSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() {
  return stopRequested;
}

int StopSignalDescriptor() {
  return -1;
}

}  // namespace moonbarr
