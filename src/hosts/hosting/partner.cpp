#include "hosting/partner.h"

namespace moonbarr {

namespace {

// The gun the seat plays in a network game.
int GunOf(Seat seat) {
  return seat == Seat::Host ? 1 : 2;
}

}  // namespace

bool SeatAnswers(Seat seat, const GameState& s) {
  if (seat == Seat::Alone) return true;
  switch (s.keyWait) {
    case KeyWait::Aiming:
    case KeyWait::NoMenKey:
      return s.currentPlayer == GunOf(seat);
    case KeyWait::FarewellKey:
      return true;
    default:
      return seat == Seat::Host;
  }
}

bool KeyComesOver(Seat seat, const GameState& s) {
  switch (seat) {
    case Seat::Host:
      return !SeatAnswers(seat, s);
    case Seat::Guest:
      return s.keyWait != KeyWait::FarewellKey;
    default:
      return false;
  }
}

std::string TurnTitle(Seat seat, const GameState& s) {
  if (seat == Seat::Alone || s.keyWait == KeyWait::None) return "";
  const std::string turn = SeatAnswers(seat, s) ? "your turn"
                           : seat == Seat::Host ? "the guest's turn"
                                                : "the host's turn";
  return turn + " - you play the " + (seat == Seat::Host ? "left" : "right") + " gun";
}

}  // namespace moonbarr
