// The relay's games over the loopback address, with the real program: pairing and
// forwarding, spectators from the start and late, a dropped guest's return, a stranger
// refused, the return limit, and hostile clients closed with their reasons while the other
// games play on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "relay_process.h"
#include "support/files.h"
#include "ws_client.h"

namespace moonbarr {
namespace {

using test::WsClient;
using Lines = std::vector<std::string>;

// A series' lines as the host's program sends them.
const Lines kHeader = {"moonbarr-net 1 behaviour 1", "seed 1234567", "clock 1994-03-01T09:05:00",
                       "tail S5"};

// The words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class RelayGames : public test::FolderTest {
 protected:
  void Start(const std::vector<std::string>& args = {}) {
    relay_.emplace(args, In("relay.log"));
    ASSERT_TRUE(relay_->ok()) << relay_->said();
  }
  void TearDown() override {
    if (relay_) {
      EXPECT_EQ(relay_->Stop(), 0);
      // Its log never names a code or a seat token.
      const std::string log = test::ReadFile(In("relay.log"));
      for (const std::string& secret : secrets_) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
      }
    }
    FolderTest::TearDown();
  }

  std::unique_ptr<WsClient> Client(const std::string& from = "127.0.0.1") {
    auto client = std::make_unique<WsClient>(relay_->port(), from);
    EXPECT_TRUE(client->ok()) << "cannot connect from " << from;
    return client;
  }

  // A game hosted and joined: the host told that the guest came, the guest's greeting and
  // code passed to the host, the host's header to the guest.
  struct Game {
    std::unique_ptr<WsClient> host;
    std::unique_ptr<WsClient> guest;
    std::string code;
    std::string hostToken;
    std::string guestToken;
  };
  Game Pair(const std::string& from = "127.0.0.1") {
    Game game;
    game.host = Client(from);
    game.host->Send("relay host");
    const auto hosting = Words(game.host->Next().value_or(""));
    EXPECT_EQ(hosting.size(), 4U);
    if (hosting.size() != 4U) return game;
    EXPECT_EQ(hosting[1], "hosting");
    game.code = hosting[2];
    game.hostToken = hosting[3];
    EXPECT_EQ(game.code.size(), 6U);
    EXPECT_EQ(game.hostToken.size(), 26U);
    game.guest = Client(from);
    game.guest->Send("relay join " + game.code);
    const auto joined = Words(game.guest->Next().value_or(""));
    EXPECT_EQ(joined.size(), 3U);
    if (joined.size() != 3U) return game;
    game.guestToken = joined[2];
    EXPECT_EQ(game.host->Next(), "relay paired");
    secrets_.insert(secrets_.end(), {game.code, game.hostToken, game.guestToken});
    return game;
  }

  // Sends the lines from one client and expects them, unchanged and in order, at others.
  static void Pass(WsClient& from, const Lines& lines, const std::vector<WsClient*>& to) {
    for (const std::string& line : lines) from.Send(line);
    for (WsClient* client : to) {
      for (const std::string& line : lines) EXPECT_EQ(client->Next(), line);
    }
  }

  std::optional<test::RelayProcess> relay_;
  std::vector<std::string> secrets_;
};

TEST_F(RelayGames, PairsAndCarriesTheLinesToPlayersAndSpectators) {
  Start();
  auto early = Client();
  Game game = Pair();
  early->Send("relay watch " + game.code);
  EXPECT_EQ(early->Next(), "relay watching");

  // The guest's greeting and code reach the host; the host's lines reach everyone.
  Pass(*game.guest, {"moonbarr-net 1 behaviour 1", "code " + game.code}, {game.host.get()});
  Pass(*game.host, kHeader, {game.guest.get(), early.get()});
  const Lines play = {"keys 5", "keys enter", "keys enter", "keys left", "keys enter"};
  Pass(*game.host, play, {game.guest.get(), early.get()});
  Pass(*game.guest, {"press right", "press enter"}, {game.host.get()});
  Pass(*game.host, {"keys right", "keys enter"}, {game.guest.get(), early.get()});
  // A ping is the host's alone; nothing of it goes on.
  game.host->Send("ping");

  // A late spectator gets the same lines at once, then follows live.
  auto late = Client();
  late->Send("relay watch " + game.code);
  EXPECT_EQ(late->Next(), "relay watching");
  Lines all = kHeader;
  all.insert(all.end(), play.begin(), play.end());
  all.insert(all.end(), {"keys right", "keys enter"});
  for (const std::string& line : all) EXPECT_EQ(late->Next(), line);
  Pass(*game.host, {"keys esc", "bye"}, {game.guest.get(), early.get(), late.get()});

  // The series is over: the spectators are told so and closed; the guest leaves by itself.
  for (WsClient* spectator : {early.get(), late.get()}) {
    EXPECT_EQ(spectator->UntilClosed(), Lines{"relay close the series is over"});
    EXPECT_EQ(spectator->closeCode(), 1000);
    EXPECT_EQ(spectator->closeReason(), "the series is over");
  }
  game.guest->Send("bye");
  EXPECT_EQ(game.host->Next(), "bye");

  // For ten minutes a spectator still watches the whole series.
  auto after = Client();
  after->Send("relay watch " + game.code);
  Lines whole = {"relay watching"};
  whole.insert(whole.end(), all.begin(), all.end());
  whole.insert(whole.end(), {"keys esc", "bye", "relay close the series is over"});
  EXPECT_EQ(after->UntilClosed(), whole);
}

TEST_F(RelayGames, ADroppedGuestComesBackWithItsTokenAndAStrangerDoesNot) {
  Start();
  Game game = Pair();
  auto watcher = Client();
  watcher->Send("relay watch " + game.code);
  EXPECT_EQ(watcher->Next(), "relay watching");
  Pass(*game.host, kHeader, {game.guest.get(), watcher.get()});
  Pass(*game.host, {"keys 5", "keys enter"}, {game.guest.get(), watcher.get()});

  game.guest->Vanish();
  EXPECT_EQ(game.host->Next(), "relay away guest 120");
  EXPECT_EQ(watcher->Next(), "relay away guest 120");
  // The host plays on alone meanwhile; what it sends waits in the log.
  game.host->Send("keys enter");
  EXPECT_EQ(watcher->Next(), "keys enter");

  // A stranger with the code has no seat to take: not as a guest, not with a made-up token.
  const std::pair<std::string, std::string> strangers[] = {
      {"relay join " + game.code,
       "relay close that game has its guest: a dropped guest rejoins with its seat token"},
      {"relay rejoin " + game.code + " ABCDEFGHJKLMNPQRSTUVWXYZ23",
       "relay close no seat of that game has this token"},
      {"relay rejoin " + game.code + " " + game.guestToken.substr(1),
       "relay close no seat of that game has this token"},
  };
  for (const auto& [asks, answer] : strangers) {
    auto stranger = Client();
    stranger->Send(asks);
    EXPECT_EQ(stranger->UntilClosed(), Lines{answer}) << asks;
  }

  // The guest comes back, catches up from the log and plays on.
  auto back = Client();
  back->Send("relay rejoin " + game.code + " " + game.guestToken);
  Lines caughtUp = {"relay rejoined"};
  caughtUp.insert(caughtUp.end(), kHeader.begin(), kHeader.end());
  caughtUp.insert(caughtUp.end(), {"keys 5", "keys enter", "keys enter"});
  for (const std::string& line : caughtUp) EXPECT_EQ(back->Next(), line);
  EXPECT_EQ(game.host->Next(), "relay back guest");
  EXPECT_EQ(watcher->Next(), "relay back guest");
  Pass(*back, {"press up"}, {game.host.get()});
  Pass(*game.host, {"keys up"}, {back.get(), watcher.get()});
}

TEST_F(RelayGames, NoReturnWithinTheLimitEndsTheGameForTheOtherSide) {
  Start({"--return-limit", "1"});
  Game game = Pair();
  Pass(*game.host, kHeader, {game.guest.get()});
  game.guest->Vanish();
  EXPECT_EQ(game.host->Next(), "relay away guest 1");
  EXPECT_EQ(game.host->UntilClosed(), Lines{"relay close the guest did not come back within 1 s"});
  EXPECT_EQ(game.host->closeCode(), 1000);
  auto late = Client();
  late->Send("relay rejoin " + game.code + " " + game.guestToken);
  EXPECT_EQ(late->UntilClosed(),
            Lines{"relay close that game is over: the guest did not come back within 1 s"});
}

TEST_F(RelayGames, HostileClientsAreClosedWithTheirReasonsAndTheOtherGamesPlayOn) {
  Start();
  Game game = Pair();
  auto spectator = Client();
  spectator->Send("relay watch " + game.code);
  EXPECT_EQ(spectator->Next(), "relay watching");
  Pass(*game.host, kHeader, {game.guest.get(), spectator.get()});
  const long before = relay_->ResidentKb();

  struct Case {
    std::string name;
    // What the hostile client does, given a game of its own to spoil; the client.
    std::function<WsClient*(Game&)> act;
    Lines says;  // what it is told before the close
    int code;    // its close code
  };
  std::string from;
  std::vector<std::unique_ptr<WsClient>> others;
  const auto raw = [](std::string bytes) {
    return [bytes](Game& own) {
      own.guest->SendRaw(bytes);
      return own.guest.get();
    };
  };
  const auto says = [](bool byHost, std::string line) {
    return [byHost, line](Game& own) {
      WsClient* client = byHost ? own.host.get() : own.guest.get();
      client->Send(line);
      return client;
    };
  };
  // A frame that says it holds a gigabyte, and holds a few bytes.
  std::string huge = "\x81\xff";
  for (int shift = 56; shift >= 0; shift -= 8) huge += static_cast<char>((1ULL << 30) >> shift);
  huge += "abcd and no more";
  const Case cases[] = {
      {"an oversized message", says(true, "keys " + std::string(300, 'x')), {}, 1009},
      {"a frame that says it holds a gigabyte", raw(huge), {}, 1009},
      {"an unmasked frame", raw(test::ClientFrame(1, "press up", true, 0, false)), {}, 1002},
      {"reserved bits", raw(test::ClientFrame(1, "press up", true, 4)), {}, 1002},
      {"an opcode WebSocket does not have", raw(test::ClientFrame(3, "press up")), {}, 1002},
      {"a continuation of nothing", raw(test::ClientFrame(0, "press up")), {}, 1002},
      {"a text that is not UTF-8", raw(test::ClientFrame(1, "press \xC3\x28")), {}, 1007},
      {"a binary message",
       [](Game& own) {
         own.host->SendBinary("keys 5");
         return own.host.get();
       },
       {"relay close a binary message, which is not in the protocol"},
       1003},
      {"a flood",
       [](Game& own) {
         for (int i = 0; i < 1000 && !own.guest->closed(); ++i) own.guest->Send("ping");
         return own.guest.get();
       },
       {"relay close more than 50 lines a second"},
       1008},
      {"a line outside the protocol",
       says(false, "press nokey"),
       {"relay close a token that names no key"},
       1008},
      {"a control character",
       says(true, "tail a\tb"),
       {"relay close a line with a control character"},
       1008},
      {"a guest that plays the host",
       says(false, "keys 5"),
       {"relay close a line the guest does not send"},
       1008},
      {"a host that plays the guest",
       says(true, "press 5"),
       {"relay close a line the host does not send"},
       1008},
      {"a second request",
       says(true, "relay host"),
       {"relay close a second request on one connection"},
       1008},
      {"a spectator that sends keys",
       [&](Game& own) {
         others.push_back(Client(from));
         others.back()->Send("relay watch " + own.code);
         others.back()->Next();
         others.back()->Send("press enter");
         return others.back().get();
       },
       {"relay close a spectator sends nothing but ping and bye"},
       1008},
      {"a stranger's first words",
       [&](Game& own) {
         others.push_back(Client(from));
         others.back()->Send("hello " + own.code);
         return others.back().get();
       },
       {"relay close first ask the relay to host, join, watch or rejoin a game"},
       1008},
      {"a peer that vanishes in the middle of a message",
       [&](Game& own) {
         own.host->Send("keys 5");
         own.guest->Next();
         own.guest->SendRaw(test::ClientFrame(1, "press up").substr(0, 7));
         own.guest->Vanish();
         // Its host hears of it.
         return own.host.get();
       },
       {},
       0},
  };

  int n = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each from an address of its own, with a game of its own.
    from = "127.0.0." + std::to_string(n++);
    Game own = Pair(from);
    ASSERT_TRUE(own.host && own.guest);
    WsClient* hostile = c.act(own);
    if (c.code != 0) {
      EXPECT_EQ(hostile->UntilClosed(), c.says);
      EXPECT_EQ(hostile->closeCode(), c.code);
      // A player that breaks the protocol ends its game, as a direct game ends.
      for (const auto& [player, partner, seat] :
           {std::tuple{own.host.get(), own.guest.get(), "host"},
            std::tuple{own.guest.get(), own.host.get(), "guest"}}) {
        if (hostile != player) continue;
        const Lines told = partner->UntilClosed();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(
            told.back().rfind("relay close the " + std::string(seat) + " broke the protocol: ", 0),
            0U)
            << told.back();
      }
    } else {
      EXPECT_EQ(hostile->Next(), "relay away guest 120");
    }
    // The other game plays on.
    Pass(*game.host, {"keys enter"}, {game.guest.get(), spectator.get()});
    Pass(*game.guest, {"press left"}, {game.host.get()});
  }

  // Wrong codes: ten are answered, then the address must wait.
  from = "127.0.0." + std::to_string(n++);
  for (int i = 0; i < 11; ++i) {
    auto guesser = Client(from);
    guesser->Send("relay join 222222");
    EXPECT_EQ(guesser->UntilClosed(),
              Lines{i < 10 ? "relay close no game has this code"
                           : "relay close too many wrong codes from this address: try again later"})
        << i;
  }
  // Games waiting for a guest: four from one address.
  from = "127.0.0." + std::to_string(n++);
  std::vector<std::unique_ptr<WsClient>> hosts;
  for (int i = 0; i < 4; ++i) {
    hosts.push_back(Client(from));
    hosts.back()->Send("relay host");
    EXPECT_EQ(Words(hosts.back()->Next().value_or("")).size(), 4U);
  }
  auto fifth = Client(from);
  fifth->Send("relay host");
  EXPECT_EQ(fifth->UntilClosed(),
            Lines{"relay close 4 games from this address wait for a guest already"});
  EXPECT_EQ(fifth->closeCode(), 1013);
  // Connections: 32 from one address.
  from = "127.0.0." + std::to_string(n++);
  std::vector<std::unique_ptr<WsClient>> many;
  for (int i = 0; i < 32; ++i) many.push_back(Client(from));
  WsClient refused(relay_->port(), from);
  EXPECT_FALSE(refused.ok());

  const long after = relay_->ResidentKb();
  EXPECT_LT(after - before, 16 * 1024) << before << " kB before, " << after << " kB after";
  Pass(*game.host, {"keys enter"}, {game.guest.get(), spectator.get()});
  EXPECT_TRUE(relay_->Running());
}

TEST_F(RelayGames, BehindAProxyEachClientCountsAsTheAddressTheProxyAdds) {
  Start({"--proxied"});
  // The proxy adds the address it sees last; what a client wrote before it counts for
  // nothing.
  std::vector<std::unique_ptr<WsClient>> many;
  for (int i = 0; i < 32; ++i) {
    many.push_back(
        std::make_unique<WsClient>(relay_->port(), "127.0.0.1", "198.51.100.6, 203.0.113.5"));
    ASSERT_TRUE(many.back()->ok()) << i;
  }
  EXPECT_FALSE(WsClient(relay_->port(), "127.0.0.1", "203.0.113.5").ok());
  WsClient other(relay_->port(), "127.0.0.1", "203.0.113.5, 198.51.100.6");
  ASSERT_TRUE(other.ok());
  other.Send("relay host");
  const auto hosting = Words(other.Next().value_or(""));
  ASSERT_EQ(hosting.size(), 4U);
  secrets_.insert(secrets_.end(), {hosting[2], hosting[3]});
  EXPECT_TRUE(relay_->Stop() == 0);
  const std::string log = test::ReadFile(In("relay.log"));
  EXPECT_NE(log.find("refused a connection from 203.0.113.5: it has 32 open"), std::string::npos)
      << log;
  std::istringstream lines(log);
  bool hosted = false;
  for (std::string line; std::getline(lines, line);) {
    hosted = hosted || (line.find("hosted by client ") != std::string::npos &&
                        line.find(" (198.51.100.6)") != std::string::npos);
  }
  EXPECT_TRUE(hosted) << log;
}

}  // namespace
}  // namespace moonbarr
