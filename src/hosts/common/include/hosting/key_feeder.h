// The keys a run types by itself, one at each key wait: a key script (--keys) or a
// recorded series (--replay). Every host takes its scripted keys from here.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace moonbarr {

class KeyFeeder {
 public:
  KeyFeeder() = default;
  explicit KeyFeeder(std::vector<KeyPress> script) : script_(std::move(script)) {}

  // The key to type at this key wait, while the script lasts.
  std::optional<KeyPress> Next() {
    if (next_ == script_.size()) return std::nullopt;
    return script_[next_++];
  }
  // True once every scripted key is typed (at once when there are none): from then on the
  // player's own keys count.
  bool Done() const { return next_ == script_.size(); }

 private:
  std::vector<KeyPress> script_;
  std::size_t next_ = 0;
};

}  // namespace moonbarr
