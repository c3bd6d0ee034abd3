// The keys a run types by itself, one at each key wait: the computer's keys at the waits it
// answers, and for the person at the keyboard a key script (--keys) or a recorded series
// (--replay). In a network game it also knows the player at the other machine: the script
// types only at the waits of this machine's person. Every host takes its typed keys from
// here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "hosting/partner.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// Whether a person's key acts while the computer answers the key wait: only Esc and F1 do,
// as they would from its keyboard; the others are ignored.
bool ActsInComputersTurn(KeyPress key);

class KeyFeeder {
 public:
  KeyFeeder() = default;
  // The partner, when given, must outlive the feeder's use.
  explicit KeyFeeder(std::vector<KeyPress> script, std::optional<Computer> computer = {},
                     Partner* partner = nullptr)
      : script_(std::move(script)), computer_(std::move(computer)), partner_(partner) {}

  struct Key {
    KeyPress key;
    bool fromComputer = false;
    std::int64_t thinkNs = 0;  // how long a person would take to type it (the computer's)
  };
  // The key to type at the key wait: the computer's where it answers, otherwise the script's
  // next while the script lasts; nothing where the player at the other machine answers.
  std::optional<Key> Next(const KeyWaitInfo& wait);
  // Whether the computer answers the key wait.
  bool ComputerAnswers(const KeyWaitInfo& wait) const;
  // Whether this machine's person answers it (alone, always).
  bool PersonAnswers(const KeyWaitInfo& wait) const { return SeatAnswers(seat(), wait); }
  // Whether the key the game takes there comes from the other machine (or, for a player who
  // came back, from the game's log while it catches up).
  bool KeyComesOver(const KeyWaitInfo& wait) const {
    return moonbarr::KeyComesOver(seat(), wait) || (partner_ && partner_->CatchingUp());
  }
  // What the status says of whose turn it is against the computer: empty without it.
  std::string ComputerTurnTitle(const KeyWaitInfo& wait) const;
  // True once every scripted key is typed (at once when there are none): from then on the
  // person's own keys count.
  bool Done() const { return next_ == script_.size(); }

  // A new opponent (none: people play both guns), from the next key wait on.
  void SetComputer(std::optional<Computer> computer) { computer_ = std::move(computer); }

  Partner* partner() const { return partner_; }
  Seat seat() const { return partner_ ? partner_->seat() : Seat::Alone; }

 private:
  std::vector<KeyPress> script_;
  std::size_t next_ = 0;
  std::optional<Computer> computer_;
  Partner* partner_ = nullptr;
};

}  // namespace moonbarr
