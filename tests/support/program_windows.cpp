/*
 * Starts a program with CreateProcessW and waits for its end. Windows takes the arguments as one
 * command line and the environment as one block of text, so both are assembled here from UTF-8
 * strings converted to UTF-16. The three standard handles are opened as inheritable before the
 * start and closed in this process right after it.
 */
#include <windows.h>

#include <cstdlib>

#include "support/program.h"

namespace moonbarr::test {

namespace {

std::wstring Utf16(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  // The first call, without a buffer, returns the length needed. The size is passed explicitly, so
  // no terminating null is counted; an empty string gives length 0.
  std::wstring text(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), static_cast<int>(text.size()));
  return text;
}

// One argument as the C runtime's parser reads it back: in quotes, with each quote and the
// backslashes before one (or before the closing quote) escaped.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning. Before a quote, one
    // backslash becomes three and then the quote; before a letter it stays one.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // An argument ending in one backslash gets two here; otherwise the backslash would escape the
  // closing quote.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A handle the child inherits: the file, created anew, or the null device.
HANDLE Inherited(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::wstring name = path.empty() ? L"NUL" : Utf16(path);
  // CREATE_ALWAYS empties a file left from an earlier run, while the null device is opened as
  // existing.
  return CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write && !path.empty() ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

const SettingsPlace kSettingsPlace = {"APPDATA", "Moonbarr\\settings.conf"};

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable.
  _wputenv_s(Utf16(name).c_str(), value ? Utf16(*value).c_str() : L"");
}

std::optional<int> RunProgram(const std::string& program, const Launch& launch) {
  std::wstring command = Quoted(Utf16(program));
  for (const std::string& arg : launch.args) command += L" " + Quoted(Utf16(arg));

  // This process's environment with the launch's changes, as a block of NAME=VALUE strings.
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  // The block is a run of null-terminated strings, and an empty string ends it.
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    const std::wstring variable = entry;
    bool replaced = false;
    for (const auto& [name, value] : launch.environment) {
      const std::wstring prefix = Utf16(name) + L"=";
      // Windows ignores case in variable names, so a change to Path must also replace PATH=.
      replaced = replaced || _wcsnicmp(variable.c_str(), prefix.c_str(), prefix.size()) == 0;
    }
    if (!replaced) block += variable + L'\0';
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : launch.environment) {
    if (value) block += Utf16(name) + L"=" + Utf16(*value) + L'\0';
  }
  // The extra null is the empty string that ends the block.
  block += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited("", false);
  startup.hStdOutput = Inherited(launch.output, true);
  startup.hStdError = Inherited(launch.errors, true);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The flag
  // tells it that the block is UTF-16.
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                     block.data(), nullptr, &startup, &process);
  // The child holds its own inherited copies, so these can go whether or not it started.
  for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) return std::nullopt;
  CloseHandle(process.hThread);
  std::optional<int> status;
  if (WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
  } else {
    TerminateProcess(process.hProcess, 1);
    // TerminateProcess returns before the process is gone; the wait makes sure it has ended.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace moonbarr::test
