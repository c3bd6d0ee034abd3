// A network game as the hosts see it: the seat of the person at this machine, whose keys
// count at each key wait, and the player at the other machine, whose keys come over the
// connection.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "flow/game_host.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// Where the person at this machine sits: alone at the one keyboard, playing both guns; or at
// one end of a network game, the host with the left gun, the guest with the right; or
// beside it, watching a game through a relay and playing no gun.
enum class Seat { Alone, Host, Guest, Spectator };

// Whether the person in the seat answers the key wait the game is at: the aiming of his own
// gun and the "Press any key" of its lost game; the host the speed and "Another round?";
// each his own farewell, a spectator nothing else.
bool SeatAnswers(Seat seat, const KeyWaitInfo& wait);

// Whether the key the game takes at the wait comes over the network: at the host the guest's
// keys, at the guest and a spectator every key but its own farewell, which the host's game
// took first.
bool KeyComesOver(Seat seat, const KeyWaitInfo& wait);

// What the window's title says at the wait, after the game's name: whose turn it is and
// which gun is the seat's. Empty when alone.
std::string TurnTitle(Seat seat, const KeyWaitInfo& wait);

// The player at the other machine.
class Partner {
 public:
  virtual ~Partner() = default;
  virtual Seat seat() const = 0;
  // Calls wake, from the connection's thread, whenever a key comes over or the connection
  // fails; an empty function stops the calls (and returns once none is under way).
  virtual void SetWake(std::function<void()> wake) = 0;
  // The game's thread is at a new key wait. Throws ProgramExit once the connection failed.
  virtual void KeyWaitBegins(const KeyWaitInfo& wait) = 0;
  // A key the guest's person typed at a wait he answers: it goes to the host, whose game
  // takes it and sends it back. Any thread.
  virtual void Press(KeyPress key) = 0;
  // The other machine's key for this wait once it has come, else nothing. Throws
  // ProgramExit once the connection failed.
  virtual std::optional<KeyPress> Take() = 0;
  // Whether the connection failed; then Take and KeyWaitBegins throw. Any thread.
  virtual bool Failed() const = 0;
  // Throws ProgramExit, with the line that says why, once the connection failed.
  virtual void Check() const = 0;
  // The player who is away, his connection dropped, while the relay keeps his seat for him
  // to come back; nothing while both are there. Any thread.
  virtual std::optional<Seat> Away() const { return std::nullopt; }
  // Whether this machine's player came back after a drop and its game still catches up on
  // the keys taken before: every key comes over meanwhile, at any player's wait.
  virtual bool CatchingUp() const { return false; }
};

}  // namespace moonbarr
