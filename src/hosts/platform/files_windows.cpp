/*
 * Does the file work with Windows calls on UTF-16 paths, and turns their error codes into errno
 * values through ErrnoOf. WriteWholeFile fills a temporary file beside the target, flushes it and
 * ends with MoveIntoPlace. FolderLock has no folder descriptor to lock and uses a named mutex
 * instead, with handle_ at 0 when none is held.
 */
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>

#include "platform/files.h"
#include "windows_text.h"

namespace moonbarr {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file) return file;
  // Windows refuses a folder as access denied.
  const int why = errno;
  // The first error is kept in why, as the calls made here may change errno.
  const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
  errno =
      attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_DIRECTORY ? EISDIR : why;
  return nullptr;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  // Without the first flag an existing target would make the move fail; the second makes the call
  // return only when the move is on the disk.
  const bool moved = MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  return moved ? 0 : ErrnoOf(GetLastError());
}

int CreateNewFile(const std::string& path) {
  // CREATE_NEW fails if the name is taken, which ErrnoOf turns into EEXIST.
  const HANDLE file = CreateFileW(Utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  CloseHandle(file);
  return 0;
}

int WriteAccess(const std::string& path, bool folder) {
  // Mode 2 asks for write permission.
  if (!folder) return _waccess(Utf16(path).c_str(), 2) == 0 ? 0 : errno;
  // A folder's attributes say nothing of who may write in it: one that exists is tried.
  const DWORD attributes = GetFileAttributesW(Utf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError());
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
}

int ProcessId() {
  return static_cast<int>(GetCurrentProcessId());
}

int WriteWholeFile(const std::string& target, std::string_view text) {
  const std::string temporary = target + "." + std::to_string(ProcessId()) + ".new";
  const HANDLE file = CreateFileW(Utf16(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  int why = 0;
  for (std::size_t written = 0; why == 0 && written < text.size();) {
    DWORD wrote = 0;
    // WriteFile counts in a DWORD, so the text goes in pieces of at most 1 MiB: 2,500,000 bytes go
    // as 1,048,576 twice, then 402,848.
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1 << 20));
    if (!WriteFile(file, text.data() + written, piece, &wrote, nullptr)) {
      why = ErrnoOf(GetLastError());
    }
    written += wrote;
  }
  if (why == 0 && !FlushFileBuffers(file)) why = ErrnoOf(GetLastError());
  // Closed before the move: the file was opened without sharing, so it could not be renamed while
  // this handle is open.
  CloseHandle(file);
  if (why == 0) why = MoveIntoPlace(temporary, target);
  if (why != 0) DeleteFileW(Utf16(temporary).c_str());
  return why;
}

// A mutex named after the folder's full path, which every process of this session sees.
FolderLock::FolderLock(const std::string& folder) : handle_(0) {
  wchar_t full[MAX_PATH];
  const std::wstring given = Utf16(folder.empty() ? "." : folder);
  if (GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr) == 0) return;
  std::wstring name = L"Local\\Moonbarr folder ";
  // A mutex name may hold no backslash after its Local prefix, and Windows paths ignore case:
  // C:\Games and c:\games must both give c:/games to meet at one mutex.
  for (const wchar_t* c = full; *c; ++c) name += *c == L'\\' ? L'/' : std::towlower(*c);
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return;
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  // An abandoned mutex, whose owner ended without releasing it, still passes to this process.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

FolderLock::~FolderLock() {
  if (handle_ == 0) return;
  const auto mutex = reinterpret_cast<HANDLE>(handle_);
  // Only the thread that took the mutex can release it, so the lock must be destroyed on the
  // thread that made it.
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace moonbarr
