#include "sdl_platform.h"

namespace moonbarr {

// Windows has one display system, which SDL finds by itself (also under Wine, where
// DISPLAY names the X display that Wine itself draws on).
void ChooseVideoDriver() {}

// Windows has no session bus for SDL to look for.
void StayOffAMissingSessionBus() {}

// Windows' sound says nothing on standard error.
void QuietenSoundLibrary() {}

}  // namespace moonbarr
