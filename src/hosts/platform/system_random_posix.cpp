#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_random.h"

namespace moonbarr {

int SystemRandom(void* bytes, std::size_t count) {
  // getentropy gives at most 256 bytes a call.
  auto* next = static_cast<unsigned char*>(bytes);
  while (count > 0) {
    const std::size_t piece = std::min<std::size_t>(count, 256);
    if (getentropy(next, piece) != 0) return errno;
    next += piece;
    count -= piece;
  }
  return 0;
}

}  // namespace moonbarr
