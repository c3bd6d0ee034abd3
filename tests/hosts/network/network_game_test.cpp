// The network game in this process against a peer the test plays by hand, with the limits
// of time made short where a test would otherwise wait them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// A game hosting on the loopback address in a thread of its own, which players join.
class Hosting {
 public:
  explicit Hosting(NetworkGame& game) {
    std::string error;
    auto listener = Listener::Open({"127.0.0.1", 0}, error);
    EXPECT_TRUE(listener) << error;
    if (!listener) return;
    port_ = listener->port();
    thread_ = std::thread([this, &game, listener = std::move(*listener)]() mutable {
      const auto note = [this](const std::string& line) {
        std::lock_guard lock(mutex_);
        notes_.push_back(line);
      };
      joined_ = game.Host(std::move(listener), kCode, kHeader, UntilCeiling(), note, error_);
    });
  }
  ~Hosting() { Wait(); }

  // A player connected to the host.
  std::unique_ptr<Peer> Call() const {
    std::string error;
    auto socket = Connect({"127.0.0.1", port_}, UntilCeiling(), error);
    EXPECT_TRUE(socket) << error;
    return socket ? std::make_unique<Peer>(std::move(*socket)) : nullptr;
  }
  // Whether the host let a guest in; if not, error says why.
  bool Wait() {
    if (thread_.joinable()) thread_.join();
    return joined_;
  }
  const std::string& error() const { return error_; }
  std::vector<std::string> notes() {
    std::lock_guard lock(mutex_);
    return notes_;
  }

 private:
  std::uint16_t port_ = 0;
  std::thread thread_;
  bool joined_ = false;
  std::string error_;
  std::mutex mutex_;
  std::vector<std::string> notes_;
};

// Joins as the guest does, and reads the header.
void JoinAsGuest(Peer& peer) {
  peer.Send(Greeting());
  peer.Send(std::string("code ") + kCode);
  for (const char* expected : {"moonbarr-net", "seed 1", "clock", "tail"}) {
    const auto line = peer.Next();
    EXPECT_TRUE(line && line->starts_with(expected)) << expected;
  }
}

// A game connected to a peer in the other seat: the greeting and the header are through.
struct Connected {
  std::unique_ptr<NetworkGame> game;
  std::unique_ptr<Peer> peer;
};

Connected ConnectAs(Seat seat, const NetworkLimits& limits, Reading reading = Reading::kThread) {
  Connected connected{std::make_unique<NetworkGame>(seat, limits, reading), nullptr};
  NetworkGame& game = *connected.game;
  if (seat == Seat::Host) {
    Hosting hosting(game);
    connected.peer = hosting.Call();
    if (connected.peer) JoinAsGuest(*connected.peer);
    EXPECT_TRUE(hosting.Wait()) << hosting.error();
    return connected;
  }
  std::string error;
  auto listener = Listener::Open({"127.0.0.1", 0}, error);
  EXPECT_TRUE(listener) << error;
  if (!listener) return connected;
  SeriesHeader header;
  bool joined = false;
  std::thread joining([&] {
    joined = game.Join({"127.0.0.1", listener->port()}, kCode, UntilCeiling(), header, error);
  });
  std::string peerAddress;
  std::string peerError;
  auto socket = listener->Accept(UntilCeiling(), peerAddress, peerError);
  EXPECT_TRUE(socket) << peerError;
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
  EXPECT_TRUE(joined) << error;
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
    Reading reading = Reading::kThread;  // pumped: the test pumps as a page's waits do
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
      {Seat::Guest, false, "moonbarr: nothing heard from the host for 2 s",
       "close nothing heard for 2 s", Reading::kPumped},
      {Seat::Host, true, "moonbarr: no whole line from the guest in 2 s",
       "close no whole line in 2 s", Reading::kPumped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    NetworkLimits limits;
    limits.keepAliveNs = 100'000'000;
    limits.silenceNs = 2'000'000'000;
    const auto start = Clock::now();
    auto [game, peer] = ConnectAs(c.seat, limits, c.reading);
    ASSERT_TRUE(peer);
    {
      std::optional<Dripping> dripping;
      if (c.drips) dripping.emplace(*peer);
      ASSERT_TRUE(Eventually([&] {
        game->Pump();
        return game->Failed();
      }));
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

TEST(NetworkGame, AWaitingHostTurnsAwayACallerWithoutAWholeLineAndWaitsOn) {
  for (const bool drips : {false, true}) {
    SCOPED_TRACE(drips ? "dripping" : "silent");
    NetworkLimits limits;
    limits.silenceNs = 1'000'000'000;
    NetworkGame game(Seat::Host, limits);
    Hosting hosting(game);
    auto caller = hosting.Call();
    ASSERT_TRUE(caller);
    {
      std::optional<Dripping> dripping;
      if (drips) dripping.emplace(*caller);
      EXPECT_EQ(caller->Next(),
                drips ? "close no whole line in 1 s" : "close nothing heard for 1 s");
    }
    auto guest = hosting.Call();
    ASSERT_TRUE(guest);
    JoinAsGuest(*guest);
    EXPECT_TRUE(hosting.Wait()) << hosting.error();
    EXPECT_EQ(hosting.notes(), std::vector<std::string>{});
  }
}

TEST(NetworkGame, WrongCodesAreLookedAtEverMoreSlowlyAndTheLastEndsTheHost) {
  // Five callers give wrong codes at once, then a sixth the right one: the pause after each
  // wrong code doubles, and the fifth ends the host, however many try side by side.
  NetworkLimits limits;
  limits.wrongCodePauseNs = 100'000'000;
  NetworkGame game(Seat::Host, limits);
  const auto start = Clock::now();
  Hosting hosting(game);
  std::vector<std::unique_ptr<Peer>> callers;
  for (int i = 0; i < 6; ++i) {
    callers.push_back(hosting.Call());
    ASSERT_TRUE(callers.back());
    callers.back()->Send(Greeting());
    callers.back()->Send(i < 5 ? "code ZZZZZZ" : std::string("code ") + kCode);
  }
  std::vector<Clock::duration> answered(6);
  std::vector<std::optional<std::string>> heard(6);
  std::vector<std::thread> reading;
  for (int i = 0; i < 6; ++i) {
    reading.emplace_back([&, i] {
      heard[i] = callers[i]->Next();
      answered[i] = Clock::now() - start;
    });
  }
  for (std::thread& thread : reading) thread.join();
  EXPECT_FALSE(hosting.Wait());
  EXPECT_EQ(hosting.error(),
            "a player at 127.0.0.1 gave a wrong code (5 of 5); the host takes no more");
  EXPECT_EQ(hosting.notes(), (std::vector<std::string>{
                                 "a player at 127.0.0.1 gave a wrong code (1 of 5)",
                                 "a player at 127.0.0.1 gave a wrong code (2 of 5)",
                                 "a player at 127.0.0.1 gave a wrong code (3 of 5)",
                                 "a player at 127.0.0.1 gave a wrong code (4 of 5)",
                             }));
  std::sort(answered.begin(), answered.begin() + 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(heard[i], "close wrong code");
    // The k-th answer comes no sooner than the pauses after the wrong codes before it.
    EXPECT_GE(answered[i], std::chrono::milliseconds(100 * ((1 << i) - 1))) << i;
  }
  // The right code came too late: the host had stopped taking codes.
  EXPECT_EQ(heard[5], "close too many wrong codes");
}

TEST(NetworkGame, AWaitingHostLetsInTheRightCodeAfterAWrongOneWithTheSameCode) {
  NetworkLimits limits;
  limits.wrongCodePauseNs = 100'000'000;
  NetworkGame game(Seat::Host, limits);
  const auto start = Clock::now();
  Hosting hosting(game);
  auto typo = hosting.Call();
  ASSERT_TRUE(typo);
  typo->Send(Greeting());
  typo->Send("code ABCDEX");
  EXPECT_EQ(typo->Next(), "close wrong code");
  auto guest = hosting.Call();
  ASSERT_TRUE(guest);
  JoinAsGuest(*guest);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_TRUE(hosting.Wait()) << hosting.error();
  EXPECT_EQ(hosting.notes(),
            std::vector<std::string>{"a player at 127.0.0.1 gave a wrong code (1 of 5)"});
}

TEST(NetworkGame, AWaitingHostHearsAFewCallersAtOnceAndNamesAFewTurnedAway) {
  // Twelve callers that break the protocol are named ten and then all at once; eight silent
  // ones fill the room, and each newcomer turns away the one that waited longest.
  NetworkGame game(Seat::Host);
  Hosting hosting(game);
  for (int i = 0; i < 12; ++i) {
    auto caller = hosting.Call();
    ASSERT_TRUE(caller);
    caller->Send("GET / HTTP/1.1");
    EXPECT_EQ(caller->Next(), "close a line that is not in the protocol");
  }
  std::vector<std::unique_ptr<Peer>> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(hosting.Call());
    ASSERT_TRUE(silent.back());
  }
  // The host takes connections in the order they came.
  auto newcomer = hosting.Call();
  ASSERT_TRUE(newcomer);
  EXPECT_EQ(silent[0]->Next(), "close too many players are connecting");
  auto guest = hosting.Call();
  ASSERT_TRUE(guest);
  JoinAsGuest(*guest);
  EXPECT_TRUE(hosting.Wait()) << hosting.error();
  EXPECT_EQ(silent[1]->Next(), "close too many players are connecting");
  for (std::size_t i = 2; i < silent.size(); ++i) {
    EXPECT_EQ(silent[i]->Next(), "close the host already has a player") << i;
  }
  EXPECT_EQ(newcomer->Next(), "close the host already has a player");
  auto notes = hosting.notes();
  ASSERT_EQ(notes.size(), 11U);
  EXPECT_EQ(notes[0],
            "a player at 127.0.0.1 sent a line that is not in the protocol: 'GET / HTTP/1.1'");
  EXPECT_EQ(notes[10], "more players were turned away; they are not named");
}

TEST(NetworkGame, WhileTheSeriesLastsAnotherPlayerHearsThatTheHostHasOne) {
  NetworkGame game(Seat::Host);
  Hosting hosting(game);
  auto guest = hosting.Call();
  ASSERT_TRUE(guest);
  JoinAsGuest(*guest);
  ASSERT_TRUE(hosting.Wait()) << hosting.error();
  for (int i = 0; i < 3; ++i) {
    auto other = hosting.Call();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Rest(), std::vector<std::string>{"close the host already has a player"});
  }
  EXPECT_FALSE(game.Failed());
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

TEST(NetworkGame, APumpedGameReadsTheLinesThatHaveComeOnlyWhenPumped) {
  // As the page's game, which has no thread to read on: its waits pump.
  auto [game, peer] = ConnectAs(Seat::Guest, {}, Reading::kPumped);
  ASSERT_TRUE(peer);
  std::atomic<int> wakes = 0;
  game->SetWake([&wakes] { ++wakes; });
  game->KeyWaitBegins(Aiming(1));
  peer->Send("keys left");
  peer->Send("keys enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(game->Take().has_value());
  EXPECT_EQ(wakes, 0);
  std::vector<KeyPress> taken;
  ASSERT_TRUE(Eventually([&] {
    game->Pump();
    while (const auto key = game->Take()) taken.push_back(*key);
    return taken.size() == 2;
  }));
  EXPECT_GT(wakes, 0);
  peer->Send("bye");
  ASSERT_TRUE(Eventually([&] {
    game->Pump();
    try {
      game->Take();
    } catch (const ProgramExit& exit) {
      return std::string(exit.what()) == "moonbarr: the host has left";
    }
    return false;
  }));
  EXPECT_FALSE(game->Failed());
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
