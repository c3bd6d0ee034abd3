#include <io.h>

#include <cerrno>

#include "platform/files.h"
#include "windows_text.h"

namespace moonbarr {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file) return file;
  // Windows refuses a folder as access denied.
  const int why = errno;
  const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
  errno =
      attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_DIRECTORY ? EISDIR : why;
  return nullptr;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  const bool moved = MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  return moved ? 0 : ErrnoOf(GetLastError());
}

int CreateNewFile(const std::string& path) {
  const HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  CloseHandle(file);
  return 0;
}

int WriteAccess(const std::string& path, bool folder) {
  if (!folder) return _waccess(Utf16(path).c_str(), 2) == 0 ? 0 : errno;
  // A folder's attributes say nothing of who may write in it: one that exists is tried.
  const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError());
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
}

int ProcessId() {
  return static_cast<int>(GetCurrentProcessId());
}

}  // namespace moonbarr
