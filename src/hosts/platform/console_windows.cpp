#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "windows_text.h"

namespace moonbarr {

namespace {

UINT consoleCodePage = 0;

void RestoreCodePage() {
  SetConsoleOutputCP(consoleCodePage);
}

// A handle the program was given and can write to: a console, a file, a pipe.
bool Given(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole() {
  const bool output = Given(STD_OUTPUT_HANDLE);
  const bool error = Given(STD_ERROR_HANDLE);
  if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) std::freopen("CONOUT$", "w", stdout);
  if (!error) std::freopen("CONOUT$", "w", stderr);
  // The lines are UTF-8, as the console shows them while the program runs.
  consoleCodePage = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreCodePage);
}

}  // namespace moonbarr
