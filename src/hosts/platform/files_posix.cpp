/*
 * Does the file work with POSIX calls and hands back the errno value of the call that failed.
 * WriteWholeFile fills a temporary file beside the target and ends with MoveIntoPlace, so the
 * target changes only once everything before has succeeded. FolderLock is an flock on a descriptor
 * of the folder itself.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <cstdio>

#include "platform/files.h"

namespace moonbarr {

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return nullptr;
  // A folder opens for reading, and fails only at the first read.
  struct stat status {};
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    // Set after fclose, which may change errno itself.
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int CreateNewFile(const std::string& path) {
  // O_EXCL makes the check for the name and its creation one step.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return errno;
  close(file);
  return 0;
}

int WriteAccess(const std::string& path, bool folder) {
  return access(path.c_str(), folder ? W_OK | X_OK : W_OK) == 0 ? 0 : errno;
}

int ProcessId() {
  return static_cast<int>(getpid());
}

int WriteWholeFile(const std::string& target, std::string_view text) {
  const std::string temporary = target + "." + std::to_string(getpid()) + ".new";
  struct stat old {};
  const bool existed = stat(target.c_str(), &old) == 0;
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return errno;
  int why = 0;
  // The umask may have trimmed the mode given to open, so the old one is set outright; the mask
  // drops the file type, leaving 0644 of 0100644.
  if (existed && fchmod(descriptor, old.st_mode & 07777) != 0) why = errno;
  for (std::size_t written = 0; why == 0 && written < text.size();) {
    // write may take fewer bytes than asked, so the loop goes on from there; an interrupted call
    // is tried again.
    const ssize_t wrote = write(descriptor, text.data() + written, text.size() - written);
    if (wrote < 0 && errno != EINTR) why = errno;
    if (wrote > 0) written += static_cast<std::size_t>(wrote);
  }
  // Before the rename, so that a crash cannot leave the target's name on data that never reached
  // the disk.
  if (why == 0 && fsync(descriptor) != 0) why = errno;
  if (close(descriptor) != 0 && why == 0) why = errno;
  if (why == 0) why = MoveIntoPlace(temporary, target);
  if (why != 0) unlink(temporary.c_str());
  return why;
}

FolderLock::FolderLock(const std::string& folder)
    : handle_(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (handle_ < 0) return;
  while (flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  // Closing the descriptor gives up the lock.
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace moonbarr
