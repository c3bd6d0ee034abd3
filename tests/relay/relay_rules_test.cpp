// The relay's rules that take time or volume, on a clock of the test's own: waiting games
// expire, finished logs stay ten minutes, silence closes, wrong codes are allowed again,
// a client that reads nothing is cut off, and what an address and a log may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "relay/limits.h"
#include "relay/relay.h"

namespace moonbarr {
namespace {

constexpr RelayTime kSecond = 1'000'000'000;
using Lines = std::vector<std::string>;

class RelayRules : public ::testing::Test {
 protected:
  RelayRules()
      : relay_(kReturnLimit.count() * kSecond,
               RelayHooks{[](ClientId) {}, [this](ClientId id) { cut_.insert(id); },
                          [this](const std::string& line) { log_.push_back(line); }}) {}

  ClientId Open(const std::string& address = "192.0.2.1") { return relay_.Open(address, now_); }
  void Say(ClientId id, const std::string& line) { relay_.Receive(id, line, now_); }

  // What the relay has for the client, its pings left out; a close reads "close CODE".
  Lines Take(ClientId id) {
    Lines lines;
    while (const auto next = relay_.Next(id, now_)) {
      if (next->close) {
        lines.push_back("close " + std::to_string(next->code));
      } else if (next->text != "ping") {
        lines.push_back(next->text);
      }
    }
    return lines;
  }

  // Time passes in steps of a few seconds; the clients listed keep talking and reading.
  void Pass(RelayTime span, const std::vector<ClientId>& alive = {}) {
    const RelayTime until = now_ + span;
    while (now_ < until) {
      now_ = std::min(until, now_ + 4 * kSecond);
      for (const ClientId id : alive) {
        Say(id, "ping");
        Take(id);
      }
      relay_.Tick(now_);
    }
  }

  // Hosts a game: its code and the host's client.
  std::pair<std::string, ClientId> Host(const std::string& address = "192.0.2.1") {
    const ClientId host = Open(address);
    Say(host, "relay host");
    const Lines said = Take(host);
    std::istringstream words(said.empty() ? "" : said[0]);
    std::string relay, hosting, code;
    words >> relay >> hosting >> code;
    EXPECT_EQ(hosting, "hosting");
    return {code, host};
  }

  RelayTime now_ = 1000 * kSecond;
  std::set<ClientId> cut_;
  Lines log_;
  Relay relay_;
};

TEST_F(RelayRules, AWaitingGameExpiresAndAFinishedOneIsWatchedForTenMinutes) {
  const auto [waitingCode, waiting] = Host();
  Pass(kWaitingLimit.count() * 60 * kSecond - 5 * kSecond, {waiting});
  EXPECT_EQ(Take(waiting), Lines{});
  Pass(5 * kSecond, {});
  EXPECT_EQ(Take(waiting), (Lines{"relay close no guest came within 15 minutes", "close 1000"}));

  const auto [code, host] = Host();
  const ClientId guest = Open();
  Say(guest, "relay join " + code);
  Take(guest);
  Say(host, "seed 1");
  Say(host, "bye");
  Say(guest, "bye");
  relay_.Gone(host, now_);
  relay_.Gone(guest, now_);
  Pass(kFinishedKept.count() * 60 * kSecond - 5 * kSecond);
  const ClientId spectator = Open();
  Say(spectator, "relay watch " + code);
  EXPECT_EQ(Take(spectator), (Lines{"relay watching", "seed 1", "bye",
                                    "relay close the series is over", "close 1000"}));
  Pass(5 * kSecond);
  const ClientId late = Open();
  Say(late, "relay watch " + code);
  EXPECT_EQ(Take(late), (Lines{"relay close no game has this code", "close 1008"}));
  EXPECT_EQ(relay_.games(), 0U);
}

TEST_F(RelayRules, QuietGetsPingsAndSilenceCloses) {
  const ClientId client = Open();
  Pass(kKeepAliveNs);
  const auto ping = relay_.Next(client, now_);
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->text, "ping");
  Pass(kSilenceNs - kKeepAliveNs + kSecond);
  EXPECT_EQ(Take(client), (Lines{"relay close nothing heard for 15 s", "close 1008"}));
}

TEST_F(RelayRules, WrongCodesAreAllowedAgainWithTime) {
  const auto guess = [&] {
    const ClientId guesser = Open("198.51.100.7");
    Say(guesser, "relay join 222222");
    const Lines said = Take(guesser);
    relay_.Gone(guesser, now_);
    return said.empty() ? "" : said[0];
  };
  for (int i = 0; i < kWrongCodeBurst; ++i) EXPECT_EQ(guess(), "relay close no game has this code");
  EXPECT_EQ(guess(), "relay close too many wrong codes from this address: try again later");
  // Another address is not held back.
  const ClientId other = Open("198.51.100.8");
  Say(other, "relay watch 222222");
  EXPECT_EQ(Take(other)[0], "relay close no game has this code");
  Pass(kWrongCodeRefill.count() * kSecond);
  EXPECT_EQ(guess(), "relay close no game has this code");
  EXPECT_EQ(guess(), "relay close too many wrong codes from this address: try again later");
}

TEST_F(RelayRules, AClientThatReadsNothingIsCutOff) {
  // A host that takes nothing while its guest talks: cut off when what waits for it passes
  // its bound.
  {
    const auto [code, host] = Host();
    const ClientId guest = Open();
    Say(guest, "relay join " + code);
    Take(guest);
    for (int i = 0; cut_.count(host) == 0 && i < 10'000; ++i) {
      now_ += kSecond / 40;
      Say(guest, "press enter");
    }
    EXPECT_EQ(cut_.count(host), 1U);
  }
  // A spectator whose connection takes nothing: cut off after a while.
  const auto [code, host] = Host("192.0.2.2");
  const ClientId spectator = Open();
  Say(spectator, "relay watch " + code);
  Say(host, "seed 1");
  Pass(kStuckWrite.count() * kSecond + kSecond, {host});
  EXPECT_EQ(cut_.count(spectator), 1U);
}

TEST_F(RelayRules, AnAddressHostsSoManyGamesAndALogHoldsSoMuch) {
  // Finished games are kept, up to a number an address may have; then the oldest goes.
  std::vector<std::string> codes;
  for (int i = 0; i < kMaxGamesPerAddress; ++i) {
    const auto [code, host] = Host();
    const ClientId guest = Open();
    Say(guest, "relay join " + code);
    Say(host, "bye");
    codes.push_back(code);
  }
  const auto [newest, host] = Host();
  EXPECT_FALSE(newest.empty());
  const ClientId spectator = Open();
  Say(spectator, "relay watch " + codes[0]);
  EXPECT_EQ(Take(spectator)[0], "relay close no game has this code");

  // A game's log is bounded: the host that would pass it ends its game.
  const ClientId guest = Open();
  Say(guest, "relay join " + newest);
  Take(guest);
  EXPECT_EQ(Take(host), Lines{"relay paired"});
  const std::string line = "tail " + std::string(kMaxMessageBytes - 5, 'x');
  Lines told;
  std::size_t sent = 0;
  while (told.empty() && sent <= 2 * kMaxLogBytes) {
    now_ += kSecond / 40;
    Say(host, line);
    sent += line.size();
    Say(guest, "ping");
    Take(guest);
    told = Take(host);
    relay_.Tick(now_);
  }
  EXPECT_EQ(told, (Lines{"relay close the game's log is full", "close 1000"}));
  EXPECT_GT(sent, kMaxLogBytes);
  EXPECT_LE(sent, kMaxLogBytes + line.size());
}

}  // namespace
}  // namespace moonbarr
