// What a gamepad's buttons mean to the game: the PC's key presses for the key wait the game
// is at, and which pad counts there when two people hold one each. Plain C++, no SDL.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// A gamepad's controls, named by their place on an Xbox pad; the D-pad and the left stick
// alike are the four directions.
enum class PadControl : std::uint8_t {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kGuide,
  kStart,
  kLeftShoulder,
  kRightShoulder,
  kUp,
  kDown,
  kLeft,
  kRight,
  kOther,  // the sticks' buttons, the paddles and the rest
};

// What a host's gamepads did: a control pressed, or a pad plugged in or unplugged, by the
// slot it takes (1 the first plugged in, 2 the second...).
struct PadEvent {
  enum class Kind { kPress, kConnected, kDisconnected };
  Kind kind = Kind::kPress;
  int slot = 0;
  PadControl control = PadControl::kOther;
  std::string name;  // the pad's, when it comes or goes
  bool operator==(const PadEvent&) const = default;
};

struct PadAction {
  enum class Kind {
    kNone,
    kKey,     // this key press
    kMenu,    // the pause menu
    kSlower,  // at the speed question: the speed one step down...
    kFaster,  // ...or up
  };
  Kind kind = Kind::kNone;
  KeyPress key;
  bool operator==(const PadAction&) const = default;
};

// The meaning of a press at this key wait; at the speed question A answers with speed.
PadAction MapPadControl(PadControl control, KeyWait wait, int speed);

// The line a host shows for a moment when a pad comes or goes; empty for a press.
std::string PadNote(const PadEvent& event);

// The speed a key typed at this wait chooses, where a gamepad's A starts the next time: a
// digit 1 to 9 at the speed question; 0 for any other key or wait.
int ChosenSpeed(KeyWait wait, const KeyPress& key);

// At the speed question a shoulder (kSlower, kFaster) steps the speed A starts at, within
// 1..9; the line a host shows for a moment says where it stands.
int SteppedSpeed(int speed, PadAction::Kind step);
std::string SpeedNote(int speed);

// Whether a press of the pad in this slot (1 the first plugged in, 2 the second...) counts at
// the wait. With gunsOwned (two people at one machine, a pad each) the first plays the left
// gun and the second the right, each only in his own turn; the questions are everyone's.
bool PadCounts(int slot, bool gunsOwned, KeyWait wait, int currentPlayer);

// The direction the left stick points at, from its axes (-32768..32767): the axis pushed
// further, once past a third of its way; a direction already held stays until its axis is
// back within a quarter (kOther: none).
PadControl StickDirection(int x, int y, PadControl held);

// Held directions repeat as a keyboard's keys do: the first press at once, the next after
// this delay, then at this interval.
inline constexpr std::int64_t kPadRepeatDelayNs = 500'000'000;
inline constexpr std::int64_t kPadRepeatIntervalNs = 33'000'000;

}  // namespace moonbarr
