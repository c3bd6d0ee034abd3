#include "device_watch.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace moonbarr {

#if defined(__linux__)

DeviceWatch::DeviceWatch() {
  descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor_ < 0) return;
  // A device node appears, or its permissions are set once udev has seen to it. A machine
  // without input devices yet has no /dev/input: then any new device node says to look.
  if (inotify_add_watch(descriptor_, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) < 0 &&
      inotify_add_watch(descriptor_, "/dev", IN_CREATE) < 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
}

DeviceWatch::~DeviceWatch() {
  if (descriptor_ >= 0) close(descriptor_);
}

void DeviceWatch::Drain() {
  alignas(inotify_event) char events[4096];
  while (read(descriptor_, events, sizeof events) > 0) {
  }
}

#else

DeviceWatch::DeviceWatch() = default;
DeviceWatch::~DeviceWatch() = default;
void DeviceWatch::Drain() {}

#endif

}  // namespace moonbarr
