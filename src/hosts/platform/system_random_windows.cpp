/*
 * Fills the buffer from the system's preferred generator, in pieces of at most 1 MiB because the
 * call counts in a ULONG; a failure of any kind becomes EIO.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_random.h"

namespace moonbarr {

int SystemRandom(void* bytes, std::size_t count) {
  auto* next = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(count, 1U << 20));
    if (BCryptGenRandom(nullptr, next, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return EIO;
    next += piece;
    count -= piece;
  }
  return 0;
}

}  // namespace moonbarr
