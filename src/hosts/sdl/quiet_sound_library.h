// The program says in one line of its own that there is no sound: the system's sound
// library, which SDL loads, must not say more on standard error.
#pragma once

namespace moonbarr {

// Before SDL opens its audio.
void QuietenSoundLibrary();

}  // namespace moonbarr
