#include "platform/console.h"

namespace moonbarr {

// Standard output and error are the terminal's, or what the caller made them.
void UseParentConsole() {}

}  // namespace moonbarr
