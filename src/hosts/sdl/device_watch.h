// Word that an input device came or went, so that the window looks for gamepads only then
// instead of now and then: a descriptor that becomes readable when the system's input
// devices change (on Linux, inotify on /dev/input). Where there is none, the window looks
// now and then.
#pragma once

namespace moonbarr {

class DeviceWatch {
 public:
  DeviceWatch();
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // The descriptor to sleep on, or -1 when devices cannot be watched here.
  int descriptor() const { return descriptor_; }
  // After the descriptor became readable: takes what it says.
  void Drain();

 private:
  int descriptor_ = -1;
};

}  // namespace moonbarr
