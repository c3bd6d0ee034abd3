/*
 * Supplies keys to a waiting game: the computer player's when it answers the wait, otherwise the
 * script's next one. It also words the title that says whose turn it is.
 */
#include "hosting/key_feeder.h"

#include "machine/key_codes.h"

namespace moonbarr {

bool ActsInComputersTurn(KeyPress key) {
  return key == KeyPress{kCodeEsc, 0} || key == KeyPress{0, kScanF1};
}

std::optional<KeyFeeder::Key> KeyFeeder::Next(const KeyWaitInfo& wait) {
  if (ComputerAnswers(wait)) {
    const ComputerKey key = computer_->NextKey(*wait.game);
    return Key{key.key, true, key.thinkNs};
  }
  // The script moves on only at a wait that PersonAnswers accepts, so none of its keys is spent on
  // the computer's turn.
  if (Done() || !PersonAnswers(wait)) return std::nullopt;
  return Key{script_[next_++]};
}

bool KeyFeeder::ComputerAnswers(const KeyWaitInfo& wait) const {
  return computer_ && computer_->Answers(wait);
}

std::string KeyFeeder::ComputerTurnTitle(const KeyWaitInfo& wait) const {
  if (!computer_ || wait.kind == KeyWait::None) return "";
  const bool left = computer_->Plays(1);
  const bool right = computer_->Plays(2);
  if (!left && !right) return "";
  if (left && right) return "the computer plays both guns";
  const std::string turn = ComputerAnswers(wait) ? "the computer's turn" : "your turn";
  return turn + " - you play the " + (left ? "right" : "left") + " gun";
}

}  // namespace moonbarr
