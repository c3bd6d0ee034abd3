// Two real programs playing one series over the loopback address, and a real program against
// a peer that breaks the protocol: every fault ends the program with its documented status
// and line, and the peer hears why; nothing hangs.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "hosting/partner.h"
#include "machine/program_exit.h"
#include "network/connection.h"
#include "network/protocol.h"
#include "peer.h"
#include "support/files.h"
#include "support/two_machines.h"

namespace moonbarr {
namespace {

using Clock = std::chrono::steady_clock;
using test::Peer;
using test::UntilCeiling;

// The real program, which must end in time.
class Program : public test::Program {
 public:
  using test::Program::Program;
  int Wait() {
    const auto status = test::Program::Wait(test::kCeilingMs / 1000);
    EXPECT_TRUE(status) << "the program hangs";
    return status.value_or(-1);
  }
  std::pair<std::uint16_t, std::string> PortAndCode() {
    const auto where = test::Program::PortAndCode();
    EXPECT_TRUE(where) << "the host did not say where it waits";
    return where.value_or(std::pair<std::uint16_t, std::string>{});
  }
};

using NetworkPlay = test::FolderTest;

TEST_F(NetworkPlay, TwoProgramsPlayATenGameSeriesInLockstep) {
  // A ten-game series at one keyboard, split into the keys of each machine's person: each
  // script types at its own player's key waits, and both end on their own farewell key.
  constexpr std::uint32_t kSeed = 15;
  std::string oneKeyboard = "space 9 ";
  for (int game = 1; game < 10; ++game) oneKeyboard += "enter*30 y ";
  const auto split = test::SplitAtOneKeyboard(kSeed, oneKeyboard + "enter*30 space");
  ASSERT_EQ(split.games, 10);
  ASSERT_GT(split.guest.size(), 50U);

  Program host({"--host", "127.0.0.1:0", "--seed", std::to_string(kSeed), "--keys",
                test::ScriptOf(split.host), "--snapshots", In("host"), "--record", In("host.txt")},
               In("host.err"));
  const auto [port, code] = host.PortAndCode();
  Program guest(
      {"--join", "127.0.0.1:" + std::to_string(port), "--code", code, "--keys",
       test::ScriptOf(split.guest), "--snapshots", In("guest"), "--record", In("guest.txt")},
      In("guest.err"));
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(host.Errors() + guest.Errors(), "");

  // The same picture at every key wait, the same keys taken, and a record that replays.
  const auto pictures = test::FilesIn(In("host"));
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(split.keyWaits));
  EXPECT_TRUE(test::FilesIn(In("guest")) == pictures);
  EXPECT_EQ(test::ReadFile(In("guest.txt")), test::ReadFile(In("host.txt")));
  Program replay({"--replay", In("host.txt"), "--snapshots", In("replay")}, In("replay.err"));
  EXPECT_EQ(replay.Wait(), 0) << replay.Errors();
  EXPECT_TRUE(test::FilesIn(In("replay")) == pictures);
}

// A short series: the host shoots, the guest ends the series with Esc, each its farewell.
const std::vector<std::string> kShortHost = {"--seed", "1", "--keys", "5 enter space"};
const std::vector<std::string> kShortGuest = {"--keys", "esc space"};

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(NetworkPlay, AFriendsWrongCodeEndsItsProgramAndTheHostWaitsOnWithTheSameCode) {
  // On every address: the guest's IPv4 connection reaches the host, which names it as such.
  Program host(Args({"--host", "0"}, kShortHost), In("host.err"));
  const auto [port, code] = host.PortAndCode();
  const std::string wrong = code == "AAAAAA" ? "BBBBBB" : "AAAAAA";
  const std::string at = "127.0.0.1:" + std::to_string(port);
  Program typo({"--join", at, "--code", wrong}, In("typo.err"));
  EXPECT_EQ(typo.Wait(), 1);
  EXPECT_EQ(typo.Errors(), "moonbarr: the host closed the connection: 'wrong code'\n");
  Program guest(Args({"--join", at, "--code", code}, kShortGuest), In("guest.err"));
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(host.Errors(), "moonbarr: a player at 127.0.0.1 gave a wrong code (1 of 5)\n");
}

// What connects to a waiting host before the guest: what it does (and reads back at once),
// every line it hears in all, and the host's note of it.
struct Probe {
  const char* name;
  std::function<std::vector<std::string>(Peer&, const std::string& code)> act;
  std::vector<std::string> hears;
  const char* note = "";
};

std::vector<std::string> Says(Peer& peer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) peer.Send(line);
  const auto answer = peer.Next();
  return answer ? std::vector<std::string>{*answer} : std::vector<std::string>{};
}

const std::string kOverlong(300, 'x');

const Probe kProbes[] = {
    {"ClosesBeforeItsGreeting",
     [](Peer& peer, const std::string&) {
       peer.Close();
       return std::vector<std::string>{};
     },
     {}},
    {"StaysSilent",
     [](Peer&, const std::string&) { return std::vector<std::string>{}; },
     {"close the host already has a player"}},
    {"GreetsAndStaysSilent",
     [](Peer& peer, const std::string&) {
       peer.Send(Greeting());
       return std::vector<std::string>{};
     },
     {"close the host already has a player"}},
    {"GreetsAndCloses",
     [](Peer& peer, const std::string&) {
       peer.Send(Greeting());
       peer.Close();
       return std::vector<std::string>{};
     },
     {}},
    {"SpeaksAnotherProtocol",
     [](Peer& peer, const std::string&) { return Says(peer, {"GET / HTTP/1.1"}); },
     {"close a line that is not in the protocol"},
     "moonbarr: a player at 127.0.0.1 sent a line that is not in the protocol: 'GET / HTTP/1.1'"},
    {"SpeaksAnotherVersion",
     [](Peer& peer, const std::string& code) {
       return Says(peer, {"moonbarr-net 2 behaviour 1", "code " + code});
     },
     {"close the host speaks moonbarr-net 1 behaviour 1"},
     "moonbarr: a player at 127.0.0.1 speaks 'moonbarr-net 2 behaviour 1', this game "
     "moonbarr-net 1 behaviour 1"},
    {"SendsAnOverlongLine",
     [](Peer& peer, const std::string&) { return Says(peer, {kOverlong}); },
     {"close a line longer than 256 bytes"},
     "moonbarr: a player at 127.0.0.1 sent a line longer than 256 bytes"},
    {"GivesAWrongCode",
     [](Peer& peer, const std::string& code) {
       return Says(peer, {Greeting(), code == "AAAAAA" ? "code BBBBBB" : "code AAAAAA"});
     },
     {"close wrong code"},
     "moonbarr: a player at 127.0.0.1 gave a wrong code (1 of 5)"},
};

void PrintTo(const Probe& probe, std::ostream* out) {
  *out << probe.name;
}

class WaitingHost : public test::FolderTest, public ::testing::WithParamInterface<Probe> {};

TEST_P(WaitingHost, IsNotEndedByAProbeAndLetsTheGuestIn) {
  const Probe& probe = GetParam();
  Program host(Args({"--host", "127.0.0.1:0"}, kShortHost), In("host.err"));
  const auto [port, code] = host.PortAndCode();
  std::string error;
  auto socket = Connect({"127.0.0.1", port}, UntilCeiling(), error);
  ASSERT_TRUE(socket) << error;
  Peer peer(std::move(*socket));
  auto heard = probe.act(peer, code);
  Program guest(Args({"--join", "127.0.0.1:" + std::to_string(port), "--code", code}, kShortGuest),
                In("guest.err"));
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0);
  for (const std::string& line : peer.Rest()) heard.push_back(line);
  EXPECT_EQ(heard, probe.hears);
  EXPECT_EQ(host.Errors(), *probe.note ? std::string(probe.note) + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Probes, WaitingHost, ::testing::ValuesIn(kProbes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkPlay, ASecondGuestHearsThatTheHostHasAPlayer) {
  Program host(Args({"--host", "127.0.0.1:0"}, kShortHost), In("host.err"));
  const auto [port, code] = host.PortAndCode();
  std::string error;
  auto socket = Connect({"127.0.0.1", port}, UntilCeiling(), error);
  ASSERT_TRUE(socket) << error;
  Peer first(std::move(*socket));
  first.Send(Greeting());
  first.Send("code " + code);
  ASSERT_EQ(first.Next(), Greeting());
  Program second({"--join", "127.0.0.1:" + std::to_string(port), "--code", code}, In("second.err"));
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Errors(),
            "moonbarr: the host closed the connection: 'the host already has a player'\n");
  first.Close();
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_EQ(host.Errors(), "moonbarr: the connection to the guest was lost\n");
}

TEST_F(NetworkPlay, OverIPv6APlayerWhoseKeysRunOutLeavesAndTheOtherHearsIt) {
  std::string error;
  if (!Listener::Open({"::1", 0}, error)) GTEST_SKIP() << "no IPv6 here: " << error;
  // The guest plays the host's speed from the command tail, and its script ends in its
  // second turn: it leaves with status 3.
  Program host({"--host", "[::1]:0", "--seed", "3", "--keys", "space enter*20", "S9"},
               In("host.err"));
  const auto [port, code] = host.PortAndCode();
  Program guest({"--join", "[::1]:" + std::to_string(port), "--code", code, "--keys", "left",
                 "--record", In("guest.txt")},
                In("guest.err"));
  EXPECT_EQ(guest.Wait(), 3);
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_EQ(host.Errors(),
            "moonbarr: the guest closed the connection: 'the guest has used up its keys'\n");
  const std::string record = test::ReadFile(In("guest.txt"));
  EXPECT_NE(record.find("\nseed 3\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\ntail S9\nkeys space\n"), std::string::npos) << record;
}

struct Fault {
  const char* name;
  Seat program;          // where the real program sits; the peer takes the other seat
  const char* greeting;  // the peer host's greeting: nullptr the right one
  // What the peer does once the header is through (or at once when its greeting is wrong).
  std::function<void(Peer&, Program&)> act;
  const char* says;  // the program's one line on standard error
  int status = kExitCannotRun;
  const char* peerHears = "";  // the last line the peer reads before the connection ends
  bool silent = false;         // the program waits out the silence before it ends
};

void Nothing(Peer&, Program&) {}

const Fault kFaults[] = {
    {"WrongBehaviour", Seat::Guest, "moonbarr-net 1 behaviour 2", Nothing,
     "moonbarr: the host speaks 'moonbarr-net 1 behaviour 2', this game moonbarr-net 1 "
     "behaviour 1",
     kExitCannotRun, "close the guest speaks moonbarr-net 1 behaviour 1"},
    {"GarbageFromTheGuest", Seat::Host, nullptr,
     [](Peer& peer, Program&) { peer.Send("hello there"); },
     "moonbarr: the guest sent a line that is not in the protocol: 'hello there'", kExitCannotRun,
     "close a line that is not in the protocol"},
    {"GarbageFromTheHost", Seat::Guest, nullptr,
     [](Peer& peer, Program&) { peer.Send("keys 5\n\x1B[2J"); },
     "moonbarr: the host sent a line with a control character: '\\x1B[2J'", kExitCannotRun,
     "close a line with a control character"},
    {"AKeyThatIsNone", Seat::Host, nullptr, [](Peer& peer, Program&) { peer.Send("press nokey"); },
     "moonbarr: the guest sent a token that names no key: 'press nokey'", kExitCannotRun,
     "close a token that names no key"},
    {"AnOverlongLine", Seat::Guest, nullptr, [](Peer& peer, Program&) { peer.Send(kOverlong); },
     "moonbarr: the host sent a line longer than 256 bytes", kExitCannotRun,
     "close a line longer than 256 bytes"},
    {"TheGuestClosesMidGame", Seat::Host, nullptr,
     [](Peer& peer, Program&) {
       while (const auto line = peer.Next()) {
         if (*line == "keys enter") break;  // the host's first shot has left
       }
       peer.Close();
     },
     "moonbarr: the connection to the guest was lost"},
    {"TheHostClosesMidGame", Seat::Guest, nullptr,
     [](Peer& peer, Program&) {
       peer.Send("keys 5");
       peer.Send("keys enter");
       peer.Close();
     },
     "moonbarr: the connection to the host was lost"},
    {"TheHostLeaves", Seat::Guest, nullptr,
     [](Peer& peer, Program&) { peer.Send("close the host left the game"); },
     "moonbarr: the host closed the connection: 'the host left the game'"},
    {"SigtermWhileWaitingForTheGuest", Seat::Host, nullptr,
     [](Peer& peer, Program& program) {
       while (const auto line = peer.Next()) {
         if (*line == "keys enter") break;
       }
       // Most likely at the guest's wait by then; the end is the same if not.
       std::this_thread::sleep_for(std::chrono::milliseconds(300));
       program.Signal(SIGTERM);
     },
     "", kExitNormal, "close the host left the game"},
    {"ASilentGuest", Seat::Host, nullptr, Nothing,
     "moonbarr: nothing heard from the guest for 15 s", kExitCannotRun,
     "close nothing heard for 15 s", true},
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

class NetworkFault : public test::FolderTest, public ::testing::WithParamInterface<Fault> {};

// With seed 1 the left gun, the host's, shoots first.
const std::vector<std::string> kHostArgs = {"--host", "127.0.0.1:0", "--seed",
                                            "1",      "--keys",      "5 enter left left left"};
const char* kGuestKeys = "enter enter enter";

TEST_P(NetworkFault, EndsTheProgramWithItsLineAndThePeerHearsWhy) {
  const Fault& fault = GetParam();
  std::optional<Program> program;
  std::optional<Peer> peer;
  std::string error;
  if (fault.program == Seat::Host) {
    std::vector<std::string> args = kHostArgs;
    args.insert(args.end(), {"--record", In("record.txt"), "--snapshots", In("host")});
    program.emplace(args, In("errors.txt"));
    const auto [port, code] = program->PortAndCode();
    auto socket = Connect({"127.0.0.1", port}, UntilCeiling(), error);
    ASSERT_TRUE(socket) << error;
    peer.emplace(std::move(*socket));
    peer->Send(Greeting());
    peer->Send("code " + code);
    for (const char* expected : {"moonbarr-net", "seed 1", "clock", "tail"}) {
      const auto line = peer->Next();
      ASSERT_TRUE(line && line->starts_with(expected)) << expected;
    }
  } else {
    auto listener = Listener::Open({"127.0.0.1", 0}, error);
    ASSERT_TRUE(listener) << error;
    program.emplace(
        std::vector<std::string>{"--join", "127.0.0.1:" + std::to_string(listener->port()),
                                 "--code", "ABCDEF", "--keys", kGuestKeys},
        In("errors.txt"));
    std::string who;
    auto socket = listener->Accept(UntilCeiling(), who, error);
    ASSERT_TRUE(socket) << error;
    peer.emplace(std::move(*socket));
    EXPECT_EQ(peer->Next(), Greeting());
    EXPECT_EQ(peer->Next(), "code ABCDEF");
    peer->Send(fault.greeting ? fault.greeting : Greeting());
    if (!fault.greeting) {
      for (const char* line : {"seed 1", "clock 1994-03-01T09:05:00", "tail "}) peer->Send(line);
    }
  }
  const auto joined = Clock::now();
  fault.act(*peer, *program);
  const auto heard = peer->Rest();
  EXPECT_EQ(program->Wait(), fault.status);
  const std::string says = program->Errors();
  EXPECT_EQ(says, *fault.says ? std::string(fault.says) + "\n" : "");
  if (*fault.peerHears) {
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), fault.peerHears);
  }
  if (fault.silent) {
    // A silent peer is given the whole 15 s; a living one hears a ping every 5 s meanwhile.
    EXPECT_GT(Clock::now() - joined, std::chrono::seconds(14));
    EXPECT_GE(std::count(heard.begin(), heard.end(), "ping"), 2) << heard.size();
  }
  // The record is whole up to the last key taken and plays the same pictures again.
  if (fault.program == Seat::Host) {
    Program replay({"--replay", In("record.txt"), "--snapshots", In("replay")}, In("r.txt"));
    EXPECT_EQ(replay.Wait(), kExitKeysUsedUp);
    const auto pictures = test::FilesIn(In("host"));
    auto replayed = test::FilesIn(In("replay"));
    // The replay's last wait is the one its keys ran out at, which the program may not have
    // reached.
    replayed.resize(std::min(replayed.size(), pictures.size()));
    EXPECT_TRUE(std::equal(replayed.begin(), replayed.end(), pictures.begin()));
    EXPECT_GE(replayed.size() + 1, pictures.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace moonbarr
