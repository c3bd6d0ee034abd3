// The network game in this process against a peer the test plays by hand, with the limits
// of time made short where a test would otherwise wait them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "machine/program_exit.h"
#include "network/network_game.h"
#include "network/protocol.h"
#include "peer.h"

namespace moonbarr {
namespace {

using Clock = std::chrono::steady_clock;
using test::Eventually;
using test::Peer;
using test::UntilCeiling;

constexpr const char* kCode = "ABCDEF";
const SeriesHeader kHeader{1, CivilTime{1994, 3, 1, 9, 5, 0}, ""};

// A game connected to a peer in the other seat: the greeting and the header are through.
struct Connected {
  std::unique_ptr<NetworkGame> game;
  std::unique_ptr<Peer> peer;
};

Connected ConnectAs(Seat seat, const NetworkLimits& limits) {
  Connected connected{std::make_unique<NetworkGame>(seat, limits), nullptr};
  NetworkGame& game = *connected.game;
  std::string error;
  auto listener = Listener::Open({"127.0.0.1", 0}, error);
  EXPECT_TRUE(listener) << error;
  if (!listener) return connected;
  std::string gameError;
  bool joined = false;
  if (seat == Seat::Host) {
    std::thread hosting(
        [&] { joined = game.Host(*listener, kCode, kHeader, UntilCeiling(), gameError); });
    auto socket = Connect({"127.0.0.1", listener->port()}, UntilCeiling(), error);
    EXPECT_TRUE(socket) << error;
    if (socket) {
      connected.peer = std::make_unique<Peer>(std::move(*socket));
      connected.peer->Send(Greeting());
      connected.peer->Send(std::string("code ") + kCode);
      for (const char* expected : {"moonbarr-net", "seed 1", "clock", "tail"}) {
        const auto line = connected.peer->Next();
        EXPECT_TRUE(line && line->starts_with(expected)) << expected;
      }
    }
    hosting.join();
  } else {
    SeriesHeader header;
    std::thread joining([&] {
      joined = game.Join({"127.0.0.1", listener->port()}, kCode, UntilCeiling(), header, gameError);
    });
    std::string peerAddress;
    auto socket = listener->Accept(UntilCeiling(), peerAddress, error);
    EXPECT_TRUE(socket) << error;
    if (socket) {
      connected.peer = std::make_unique<Peer>(std::move(*socket));
      EXPECT_EQ(connected.peer->Next(), Greeting());
      EXPECT_EQ(connected.peer->Next(), std::string("code ") + kCode);
      connected.peer->Send(Greeting());
      for (const char* line : {"seed 1", "clock 1994-03-01T09:05:00", "tail "}) {
        connected.peer->Send(line);
      }
    }
    joining.join();
  }
  EXPECT_TRUE(joined) << gameError;
  return connected;
}

// The line a failed game ends the program with; empty while it has not failed.
std::string FailureOf(const NetworkGame& game) {
  try {
    game.Check();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status(), kExitCannotRun);
    return exit.what();
  }
  return "";
}

// Sends a byte of a line that never ends every tenth of a second while it lives.
class Dripping {
 public:
  explicit Dripping(Peer& peer)
      : thread_([this, &peer] {
          while (!stop_ && peer.SendBytes("x")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  ~Dripping() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST(NetworkGame, APeerWithoutAWholeLineForTheLimitFailsTheConnectionAndHearsWhy) {
  struct Case {
    Seat seat;
    bool drips;  // the peer sends a byte a tenth of a second, never a line feed
    const char* says;
    const char* hears;
  };
  const Case cases[] = {
      {Seat::Host, false, "moonbarr: nothing heard from the guest for 2 s",
       "close nothing heard for 2 s"},
      {Seat::Guest, false, "moonbarr: nothing heard from the host for 2 s",
       "close nothing heard for 2 s"},
      {Seat::Host, true, "moonbarr: no whole line from the guest in 2 s",
       "close no whole line in 2 s"},
      {Seat::Guest, true, "moonbarr: no whole line from the host in 2 s",
       "close no whole line in 2 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    NetworkLimits limits;
    limits.keepAliveNs = 100'000'000;
    limits.silenceNs = 2'000'000'000;
    const auto start = Clock::now();
    auto [game, peer] = ConnectAs(c.seat, limits);
    ASSERT_TRUE(peer);
    {
      std::optional<Dripping> dripping;
      if (c.drips) dripping.emplace(*peer);
      ASSERT_TRUE(Eventually([&] { return game->Failed(); }));
    }
    // Not before the limit; and a living side hears a ping every keep-alive meanwhile.
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
    game->Finish(kExitCannotRun);
    const auto heard = peer->Rest();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), c.hears);
    EXPECT_GE(std::count(heard.begin(), heard.end(), "ping"), 2) << heard.size();
    EXPECT_EQ(FailureOf(*game), c.says);
  }
}

TEST(NetworkGame, AHostWaitsForTheGreetingUpToTheSilenceLimit) {
  for (const bool drips : {false, true}) {
    SCOPED_TRACE(drips ? "dripping" : "silent");
    NetworkLimits limits;
    limits.silenceNs = 1'000'000'000;
    NetworkGame game(Seat::Host, limits);
    std::string error;
    auto listener = Listener::Open({"127.0.0.1", 0}, error);
    ASSERT_TRUE(listener) << error;
    bool joined = true;
    std::thread hosting(
        [&] { joined = game.Host(*listener, kCode, kHeader, UntilCeiling(), error); });
    std::string peerError;
    auto socket = Connect({"127.0.0.1", listener->port()}, UntilCeiling(), peerError);
    ASSERT_TRUE(socket) << peerError;
    Peer caller(std::move(*socket));
    std::optional<Dripping> dripping;
    if (drips) dripping.emplace(caller);
    EXPECT_EQ(caller.Next(), drips ? "close no whole line in 1 s" : "close nothing heard for 1 s");
    hosting.join();
    EXPECT_FALSE(joined);
    EXPECT_EQ(error, drips ? "a player at 127.0.0.1 sent no whole line in 1 s"
                           : "a player at 127.0.0.1 said nothing for 1 s");
  }
}

TEST(NetworkGame, NoLineFollowsTheCloseItSendsWhenThePeerBreaksTheProtocol) {
  // The game's thread sends keys as fast as it can while the reader refuses the peer's line;
  // a line after the close would be read by the peer as the protocol broken once more.
  for (const Seat seat : {Seat::Host, Seat::Guest}) {
    for (int round = 0; round < 50; ++round) {
      SCOPED_TRACE(seat == Seat::Host ? "host" : "guest");
      auto [game, peer] = ConnectAs(seat, {});
      ASSERT_TRUE(peer);
      std::thread sending([&game = *game, seat] {
        while (!game.Failed()) {
          if (seat == Seat::Host) {
            game.KeyTaken(KeyPress{'5', 0});
          } else {
            game.Press(KeyPress{'5', 0});
          }
        }
      });
      peer->Send("hello there");
      sending.join();
      std::vector<std::string> heard;
      std::thread reading([&peer = *peer, &heard] {
        heard = peer.Rest();
        peer.Close();
      });
      game->Finish(kExitCannotRun);
      reading.join();
      ASSERT_FALSE(heard.empty());
      ASSERT_EQ(heard.back(), "close a line that is not in the protocol") << "round " << round;
    }
  }
}

KeyWaitInfo Aiming(int player) {
  KeyWaitInfo wait;
  wait.kind = KeyWait::Aiming;
  wait.player = player;
  return wait;
}

// The keys a game can take once the peer has said bye after its lines: every one that came
// and was kept.
std::size_t KeysKept(NetworkGame& game) {
  std::size_t kept = 0;
  EXPECT_TRUE(Eventually([&] {
    try {
      while (game.Take()) ++kept;
    } catch (const ProgramExit&) {
      return true;  // the peer has left, and no key waits
    }
    return false;
  }));
  return kept;
}

TEST(NetworkGame, APressForAWaitThatIsNotTheGuestsIsDroppedAsItArrives) {
  // A hundred thousand presses while the host's game waits for its own player's key.
  auto [game, peer] = ConnectAs(Seat::Host, {});
  ASSERT_TRUE(peer);
  game->KeyWaitBegins(Aiming(1));
  for (int i = 0; i < 100'000; ++i) ASSERT_TRUE(peer->Send("press left"));
  peer->Send("bye");
  EXPECT_EQ(KeysKept(*game), 0U);
  EXPECT_FALSE(game->Failed());
}

TEST(NetworkGame, APressThatComesBetweenTwoWaitsIsKeptForTheGuestsWait) {
  // The guest's game can reach its wait before the host's does: the host's last key has
  // been taken, and the host's game has yet to draw what it did.
  auto [game, peer] = ConnectAs(Seat::Host, {});
  ASSERT_TRUE(peer);
  std::atomic<int> wakes = 0;
  game->SetWake([&wakes] { ++wakes; });
  game->KeyWaitBegins(Aiming(1));
  game->KeyTaken(KeyPress{'\r', 0});
  peer->Send("press left");
  ASSERT_TRUE(Eventually([&] { return wakes > 0; }));
  game->KeyWaitBegins(Aiming(2));
  EXPECT_TRUE(game->Take().has_value());
  game->SetWake({});
}

TEST(NetworkGame, AFloodOfKeysTheGameDoesNotTakeClosesTheConnection) {
  // Keys at a wait they may answer, but that the game does not take: no more than the bound
  // are kept, and the next closes the connection.
  struct Case {
    Seat seat;
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {Seat::Host, "press left",
       "moonbarr: the guest sent a flood of keys: more than 1024 not yet taken"},
      {Seat::Guest, "keys left",
       "moonbarr: the host sent a flood of keys: more than 1024 not yet taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto [game, peer] = ConnectAs(c.seat, {});
    ASSERT_TRUE(peer);
    game->KeyWaitBegins(Aiming(2));
    for (int i = 0; i < 5000 && peer->Send(c.line); ++i) {
    }
    peer->Send("bye");
    ASSERT_TRUE(Eventually([&] { return game->Failed(); }));
    EXPECT_LE(game->keysWaiting(), 1024U);
    EXPECT_EQ(FailureOf(*game), c.says);
    game->Finish(kExitCannotRun);
    const auto heard = peer->Rest();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "close a flood of keys: more than 1024 not yet taken");
  }
}

}  // namespace
}  // namespace moonbarr
