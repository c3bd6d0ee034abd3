#include <dlfcn.h>

#include "quiet_sound_library.h"

namespace moonbarr {

namespace {

extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// ALSA reports each device it fails to open on standard error, several lines for a missing
// sound card. The library is the one SDL loads, opened here first to quieten it.
void QuietenSoundLibrary() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(IgnoreAlsaError);
  }
}

}  // namespace moonbarr
