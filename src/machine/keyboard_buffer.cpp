/*
 * Passes key presses from a pusher to a popper in arrival order through a fixed ring, each
 * operation under one mutex.
 */
#include "machine/keyboard_buffer.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {
// One place always stays free, so equal indices mean empty and never full.
constexpr int kRingSize = KeyboardBuffer::kCapacity + 1;
}

bool KeyboardBuffer::Push(KeyPress key) {
  std::lock_guard lock(mutex_);
  const int next = (tail_ + 1) % kRingSize;
  if (next == head_) return false;
  ring_[tail_] = key;
  tail_ = next;
  return true;
}

bool KeyboardBuffer::Empty() const {
  std::lock_guard lock(mutex_);
  return head_ == tail_;
}

std::optional<KeyPress> KeyboardBuffer::Pop() {
  std::lock_guard lock(mutex_);
  if (head_ == tail_) return std::nullopt;
  const KeyPress key = ring_[head_];
  head_ = (head_ + 1) % kRingSize;
  return key;
}

void KeyboardBuffer::Flush() {
  std::lock_guard lock(mutex_);
  head_ = tail_;
}

}  // namespace moonbarr
