#include "hosting/key_feeder.h"

#include "machine/key_codes.h"

namespace moonbarr {

bool ActsInComputersTurn(KeyPress key) {
  return key == KeyPress{kCodeEsc, 0} || key == KeyPress{0, kScanF1};
}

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
