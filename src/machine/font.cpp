/*
 * Finds a character's code page 437 code, the lowest match, or -1 if none.
 */
#include "machine/font.h"

#include "machine/forbidden.h"

namespace moonbarr {

int CodeFromUnicode(char32_t ch) {
  for (int code = 0; code < 256; ++code) {
    if (kCodePage437[static_cast<std::size_t>(code)] == ch) return code;
  }
  return -1;
}

}  // namespace moonbarr
