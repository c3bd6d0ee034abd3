/*
 * Picks a run's next key: the computer's answer comes first, and the script moves on only when the
 * computer has none.
 */
#include "hosting/key_feeder.h"

namespace moonbarr {

std::optional<KeyFeeder::Key> KeyFeeder::Next() {
  if (ComputerAnswers()) {
    const ComputerKey key = computer_->NextKey(state);
    return Key{key.key, true, key.thinkNs};
  }
  if (Done() || !PersonAnswers()) return std::nullopt;
  return Key{script_[next_++]};
}

bool KeyFeeder::ComputerAnswers() const {
  return computer_ && computer_->Answers(state);
}

}  // namespace moonbarr
