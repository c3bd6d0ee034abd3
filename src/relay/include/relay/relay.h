// The relay's games: pairing by code, the lines carried between the two players and to the
// spectators, the seat kept for a dropped player, and the limits. It does no input or
// output of its own: the server hands it each connection's messages and takes from it what
// to send and when to close, so its rules run the same under a test's clock as on the
// network. docs/network.md describes its conversation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

using ClientId = std::uint64_t;
// A moment on a steady clock, in nanoseconds.
using RelayTime = std::int64_t;

// WebSocket close codes the relay uses.
inline constexpr std::uint16_t kCloseNormal = 1000;       // the game is over
inline constexpr std::uint16_t kCloseUnsupported = 1003;  // a binary message
inline constexpr std::uint16_t kCloseViolation = 1008;    // outside the relay's conversation
inline constexpr std::uint16_t kCloseInternal = 1011;     // the relay cannot go on
inline constexpr std::uint16_t kCloseTryLater = 1013;     // a limit: try again later

// What a client is sent next: a text message, or the end of its connection.
struct Outgoing {
  bool close = false;
  std::string text;  // the message, or the reason for the close
  std::uint16_t code = kCloseNormal;
  bool more = false;  // more waits to be sent after it
};

// What the relay asks of the server.
struct RelayHooks {
  std::function<void(ClientId)> ready;  // the client has something to send
  std::function<void(ClientId)> cut;    // end its connection now: it reads nothing
  std::function<void(const std::string&)> log;
};

class Relay {
 public:
  // servesPage: the relay serves the web page too, and tells each host so, for a link to it.
  Relay(std::int64_t returnLimitNs, RelayHooks hooks, bool servesPage = false);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // A WebSocket connection has opened from the address (the key it is counted by).
  ClientId Open(const std::string& address, RelayTime now);
  // A text message from the client.
  void Receive(ClientId client, std::string_view message, RelayTime now);
  // Closes the client for breaking the protocol below the relay's lines, e.g. with a binary
  // message; a player's game ends with it.
  void Refuse(ClientId client, std::uint16_t code, const std::string& reason, RelayTime now);
  // The client's connection is gone, whatever the cause; its id is not used again. A fault
  // (what the client did that ended it, such as an oversized message) is logged, and ends a
  // player's game as Refuse does; a player gone without one may come back.
  void Gone(ClientId client, RelayTime now, std::string_view fault = {});
  // The next message for the client, or nothing for now. Whatever is queued later is
  // announced by the ready hook.
  std::optional<Outgoing> Next(ClientId client, RelayTime now);
  // Keeps the clock's rules: pings, silence, dropped players' time, expired games.
  void Tick(RelayTime now);

  std::size_t clients() const;
  std::size_t games() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace moonbarr
