#include "quiet_sound_library.h"

namespace moonbarr {

// Windows' sound says nothing on standard error.
void QuietenSoundLibrary() {}

}  // namespace moonbarr
