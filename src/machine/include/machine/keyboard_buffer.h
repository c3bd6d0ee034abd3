// The BIOS keyboard buffer: a ring of 15 key presses, filled by the host and read by the
// game. Safe to fill from another thread than the one that reads it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace moonbarr {

// An ordinary key has its character code; an extended key has code 0 and its scan code.
struct KeyPress {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool extended() const { return code == 0; }
  bool operator==(const KeyPress&) const = default;
};

class KeyboardBuffer {
 public:
  static constexpr int kCapacity = 15;

  // Adds a key press; a full buffer drops it, as the PC does, and returns false.
  bool Push(KeyPress key);
  bool Empty() const;
  std::optional<KeyPress> Pop();
  // Moves the read position to the write position: every waiting key is lost.
  void Flush();

 private:
  mutable std::mutex mutex_;
  std::array<KeyPress, kCapacity + 1> ring_{};
  int head_ = 0;  // next key to read
  int tail_ = 0;  // next free place
};

}  // namespace moonbarr
