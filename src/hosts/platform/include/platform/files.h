// What the program asks of the system's files beyond the C library's: paths in UTF-8, and
// failures as errno values, which std::strerror puts into words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace moonbarr {

// std::fopen, but a folder is never opened as a file: it fails with EISDIR on every system.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Puts the file from in the place of the file to, at once: a reader finds the old file or
// the new one whole, never a part. Returns 0 or an errno value.
int MoveIntoPlace(const std::string& from, const std::string& to);

// Creates the file, which must not exist yet: a name already taken gives EEXIST, and no
// other writer can take it meanwhile. Returns 0 or an errno value.
int CreateNewFile(const std::string& path);

// Whether the program may write the file (an existing one) or create files in the folder.
// Returns 0 or an errno value.
int WriteAccess(const std::string& path, bool folder);

// This process's number, for names of its own.
int ProcessId();

// Writes text as the whole file at target, at once: a temporary file of this process in the
// same folder (with the target's permissions, where the system has them), written out to
// the disk, then put in the target's place. Returns 0 or an errno value; then the file is as
// it was and no temporary is left.
int WriteWholeFile(const std::string& target, std::string_view text);

// Holds a lock on a folder while it lives, so that one process at a time changes a file in
// it. Where no lock can be had, nothing is held, and the writes still go through temporary
// files of their own.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::intptr_t handle_;  // a descriptor, or a Windows handle
};

}  // namespace moonbarr
