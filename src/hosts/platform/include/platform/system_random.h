// Random bytes from the system's own source, fit for a secret.
#pragma once

#include <cstddef>

namespace moonbarr {

// Fills the bytes; returns 0 or an errno value.
int SystemRandom(void* bytes, std::size_t count);

}  // namespace moonbarr
