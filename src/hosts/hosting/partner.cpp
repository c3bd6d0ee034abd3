/*
 * Decides from a player's seat and the kind of wait who answers it, whether its key arrives from
 * the other machine, and what the title says of the turn.
 */
#include "hosting/partner.h"

namespace moonbarr {

namespace {

// The gun the seat plays in a network game.
int GunOf(Seat seat) {
  return seat == Seat::Host ? 1 : 2;
}

}  // namespace

bool SeatAnswers(Seat seat, const KeyWaitInfo& wait) {
  if (seat == Seat::Alone) return true;
  switch (wait.kind) {
    case KeyWait::Aiming:
    case KeyWait::NoMenKey:
      return wait.player == GunOf(seat);
    case KeyWait::FarewellKey:
      return true;
    default:
      return seat == Seat::Host;
  }
}

bool KeyComesOver(Seat seat, const KeyWaitInfo& wait) {
  switch (seat) {
    case Seat::Host:
      return !SeatAnswers(seat, wait);
    case Seat::Guest:
      // This covers the guest's own turn too: its key is also taken from what comes over, not
      // straight from its keyboard.
      return wait.kind != KeyWait::FarewellKey;
    default:
      return false;
  }
}

std::string TurnTitle(Seat seat, const KeyWaitInfo& wait) {
  if (seat == Seat::Alone || wait.kind == KeyWait::None) return "";
  const std::string turn = SeatAnswers(seat, wait) ? "your turn"
                           : seat == Seat::Host    ? "the guest's turn"
                                                   : "the host's turn";
  return turn + " - you play the " + (seat == Seat::Host ? "left" : "right") + " gun";
}

}  // namespace moonbarr
