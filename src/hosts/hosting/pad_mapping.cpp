/*
 * Translates gamepad input into what the game understands. StickDirection reduces the stick's two
 * axes to one direction, and MapPadControl turns a control into a key, a menu request or a speed
 * step, depending on what the game is waiting for. PadCounts says beforehand whether a pad may act
 * at all in that wait. The functions keep no state: the caller passes in the held direction, the
 * speed and the wait.
 */
#include "hosting/pad_mapping.h"

#include <algorithm>
#include <cstdlib>

#include "machine/key_codes.h"

namespace moonbarr {

namespace {

// A direction starts beyond 10922 and holds while it is above 8192, so a stick trembling around
// one limit does not press again and again.
constexpr int kStickPressed = 32768 / 3;
constexpr int kStickReleased = 32768 / 4;

constexpr KeyPress Typed(std::uint8_t code) {
  return {code, 0};
}
constexpr KeyPress Extended(std::uint8_t scan) {
  return {0, scan};
}

PadAction Key(KeyPress key) {
  return {PadAction::Kind::kKey, key};
}

// The waits that any key answers.
bool AnyKey(KeyWait wait) {
  return wait == KeyWait::StartKey || wait == KeyWait::NoMenKey || wait == KeyWait::FarewellKey;
}

}  // namespace

PadAction MapPadControl(PadControl control, KeyWait wait, int speed) {
  switch (control) {
    case PadControl::kStart:
    case PadControl::kGuide:
      return {PadAction::Kind::kMenu, {}};
    case PadControl::kUp:
      return Key(Extended(kScanUp));
    case PadControl::kDown:
      return Key(Extended(kScanDown));
    case PadControl::kLeft:
      return Key(Extended(kScanLeft));
    case PadControl::kRight:
      return Key(Extended(kScanRight));
    case PadControl::kBack:
      return Key(Typed(kCodeEsc));
    case PadControl::kY:
      return Key(Extended(kScanF1));
    case PadControl::kA:
      // The game is sent the digit itself: a speed of 5 types '5'. The speed must therefore be a
      // single digit.
      if (wait == KeyWait::SpeedQuestion) return Key(Typed(static_cast<std::uint8_t>('0' + speed)));
      if (wait == KeyWait::AnotherRound) return Key(Typed('y'));
      return Key(Typed(kCodeEnter));
    case PadControl::kB:
      if (wait == KeyWait::AnotherRound) return Key(Typed('n'));
      break;
    case PadControl::kLeftShoulder:
    case PadControl::kRightShoulder:
      if (wait == KeyWait::SpeedQuestion) {
        return {control == PadControl::kLeftShoulder ? PadAction::Kind::kSlower
                                                     : PadAction::Kind::kFaster,
                {}};
      }
      break;
    case PadControl::kX:
    case PadControl::kOther:
      break;
  }
  // Any button answers "Press any key".
  return AnyKey(wait) ? Key(Typed(kCodeEnter)) : PadAction{};
}

std::string PadNote(const PadEvent& event) {
  switch (event.kind) {
    case PadEvent::Kind::kConnected:
      return "gamepad " + std::to_string(event.slot) + " plugged in: " + event.name;
    case PadEvent::Kind::kDisconnected:
      return "gamepad " + std::to_string(event.slot) + " unplugged";
    case PadEvent::Kind::kPress:
      break;
  }
  return "";
}

// Returns 0 when the key chooses no speed, which is free for that use because the choices run from
// 1 to 9.
int ChosenSpeed(KeyWait wait, const KeyPress& key) {
  if (wait != KeyWait::SpeedQuestion || key.code < '1' || key.code > '9') return 0;
  return key.code - '0';
}

// The ends hold rather than wrap: faster from 9 stays at 9, slower from 1 at 1.
int SteppedSpeed(int speed, PadAction::Kind step) {
  return std::clamp(speed + (step == PadAction::Kind::kFaster ? 1 : -1), 1, 9);
}

std::string SpeedNote(int speed) {
  return "speed " + std::to_string(speed) + ": A starts";
}

// When the guns are owned, slot 1 acts only for player 1 and slot 2 for player 2 in these two
// waits. In the other waits every pad counts.
bool PadCounts(int slot, bool gunsOwned, KeyWait wait, int currentPlayer) {
  if (!gunsOwned || (wait != KeyWait::Aiming && wait != KeyWait::NoMenKey)) return true;
  return slot == currentPlayer;
}

PadControl StickDirection(int x, int y, PadControl held) {
  const auto along = [x, y](PadControl direction) {
    switch (direction) {
      case PadControl::kLeft:
        return -x;
      case PadControl::kRight:
        return x;
      case PadControl::kUp:
        return -y;
      case PadControl::kDown:
        return y;
      default:
        return 0;
    }
  };
  // The held direction is tried first and wins even over a stronger axis: with right held, x at
  // 9000 and y at 30000 still give right.
  if (held != PadControl::kOther && along(held) > kStickReleased) return held;
  if (std::abs(x) >= std::abs(y)) {
    if (x > kStickPressed) return PadControl::kRight;
    if (x < -kStickPressed) return PadControl::kLeft;
  } else {
    if (y > kStickPressed) return PadControl::kDown;
    if (y < -kStickPressed) return PadControl::kUp;
  }
  return PadControl::kOther;
}

}  // namespace moonbarr
