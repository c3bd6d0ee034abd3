// Programs meeting at a real moonbarr-relay on the loopback address: two players, and
// spectators who watch from the start or come late.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosting/command_line.h"
#include "network/network_play.h"
#include "relay_process.h"
#include "support/files.h"
#include "support/two_machines.h"

namespace moonbarr {
namespace {

constexpr int kCeilingSeconds = 60;

// The real program, which must end in time.
class Program : public test::Program {
 public:
  using test::Program::Program;
  // Gives -1 for a program that is still running at the ceiling, and also for one ended by
  // SIGKILL, as KillMidSeries expects; only the first records a failure here.
  int Wait() {
    const auto status = test::Program::Wait(kCeilingSeconds);
    EXPECT_TRUE(status) << "the program hangs";
    return status.value_or(-1);
  }
  // The code is known once the host has said it, so a test calls this before it starts a guest or
  // a spectator. Without a code the test goes on with an empty string and a recorded failure.
  std::string Code() {
    const auto code = test::Program::RelayCode();
    EXPECT_TRUE(code) << "the host did not say its code";
    return code.value_or("");
  }
};

// A ten-game series at one keyboard, split into the keys of each player.
constexpr std::uint32_t kSeed = 15;
// The loop adds nine games that end in "y", and the last one ends in "space" instead, which makes
// ten; the first test checks that count. The split is worked out with kSeed, so the host must be
// started with the same seed, as Host() does.
test::SplitSeries TenGames() {
  std::string oneKeyboard = "space 9 ";
  for (int game = 1; game < 10; ++game) oneKeyboard += "enter*30 y ";
  return test::SplitAtOneKeyboard(kSeed, oneKeyboard + "enter*30 space");
}

// Each test with a relay of its own, and the programs' seat tokens kept in its folder.
class RelayPlay : public test::FolderTest {
 protected:
  void SetUp() override {
    test::FolderTest::SetUp();
    // A program takes its environment when it starts, so a test that changes this variable later
    // moves only the programs it starts after that. This is how a test plays a stranger who has no
    // token.
    setenv("XDG_STATE_HOME", In("state").c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole test process; left set, it would point later tests into
    // this test's folder.
    unsetenv("XDG_STATE_HOME");
    test::FolderTest::TearDown();
  }
  // Must run before Host() and Guest(), which put url_ into their command lines. The address takes
  // the port that the running relay reports, so it can't be built earlier.
  void StartRelay(const std::vector<std::string>& args = {}) {
    relay_.emplace(args, In("relay.err"));
    ASSERT_TRUE(relay_->ok()) << test::ReadFile(In("relay.err"));
    url_ = "ws://127.0.0.1:" + std::to_string(relay_->port());
  }
  // The command line of a host that opens a new game. Its pictures go to the folder "host" and its
  // record to host.txt, where the tests look for them.
  std::vector<std::string> Host(const test::SplitSeries& split) {
    return {"--host",
            "--relay",
            url_,
            "--seed",
            std::to_string(kSeed),
            "--keys",
            test::ScriptOf(split.host),
            "--snapshots",
            In("host"),
            "--record",
            In("host.txt")};
  }
  std::vector<std::string> Guest(const std::string& code, const test::SplitSeries& split,
                                 const std::string& pictures = "guest") {
    // No seed is passed: the host alone names it. The record goes to guest.txt whatever the
    // pictures' folder, so a guest that comes back writes its record under the same name as the
    // dropped one.
    return {"--join",       code,         "--relay",
            url_,           "--keys",     test::ScriptOf(split.guest),
            "--snapshots",  In(pictures), "--record",
            In("guest.txt")};
  }
  // Kills a player once it is well into the series: its connection drops without a word.
  void KillMidSeries(Program& player, const std::string& folderName = "guest") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kCeilingSeconds);
    // Counts the pictures written so far. The folder may not exist yet when the first look is
    // taken; that error counts as none.
    const auto pictures = [&] {
      std::error_code error;
      std::filesystem::directory_iterator folder(In(folderName), error);
      return error ? 0 : std::distance(folder, std::filesystem::directory_iterator());
    };
    // Ten pictures show that the play is under way. If they never come, the loop ends at the
    // ceiling and the player is killed all the same.
    while (pictures() < 10 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL can't be caught, so the player has no chance to say goodbye or to remove its seat
    // token. Had it ended by itself before the signal, its own exit status would fail the check
    // for -1.
    player.Signal(SIGKILL);
    EXPECT_EQ(player.Wait(), -1);
  }

  // Empty until StartRelay, since each test gives the relay its own arguments.
  std::optional<test::RelayProcess> relay_;
  std::string url_;
};

TEST_F(RelayPlay, PlayersAndSpectatorsEarlyAndLateSeeTheSamePictureAtEveryKeyWait) {
  StartRelay();
  const auto split = TenGames();
  ASSERT_EQ(split.games, 10);
  Program host(Host(split), In("host.err"));
  const std::string code = host.Code();
  // A spectator's own keys answer its farewell alone.
  Program early({"--watch", code, "--relay", url_, "--keys", "space", "--snapshots", In("early")},
                In("early.err"));
  Program guest(Guest(code, split), In("guest.err"));
  // All three programs have ended before the late spectator starts, so what it shows is a series
  // that is already over, which it can get from the relay alone.
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(early.Wait(), 0) << early.Errors();
  Program late({"--watch", code, "--relay", url_, "--keys", "space", "--snapshots", In("late")},
               In("late.err"));
  EXPECT_EQ(late.Wait(), 0) << late.Errors();
  // One check for all four: none may have written a word to its error output.
  EXPECT_EQ(host.Errors() + guest.Errors() + early.Errors() + late.Errors(), "");

  const auto pictures = test::FilesIn(In("host"));
  // One picture for each key wait of the series, as counted by the split.
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(split.keyWaits));
  for (const char* follower : {"guest", "early", "late"}) {
    // The comparison sits inside EXPECT_TRUE, so a mismatch prints the follower's name and not two
    // folders of pictures.
    EXPECT_TRUE(test::FilesIn(In(follower)) == pictures) << follower;
  }
  EXPECT_EQ(test::ReadFile(In("guest.txt")), test::ReadFile(In("host.txt")));
  // The record alone, with no relay and no second player, must lead to the same pictures.
  Program replay({"--replay", In("host.txt"), "--snapshots", In("replay")}, In("replay.err"));
  EXPECT_EQ(replay.Wait(), 0) << replay.Errors();
  EXPECT_TRUE(test::FilesIn(In("replay")) == pictures);
}

TEST_F(RelayPlay, ADroppedGuestComesBackWithItsSeatTokenAndTheSeriesEndsAsIfUnbroken) {
  StartRelay();
  const auto split = TenGames();
  Program host(Host(split), In("host.err"));
  const std::string code = host.Code();
  {
    Program guest(Guest(code, split), In("dropped.err"));
    KillMidSeries(guest);
  }
  // The seat token waits for the same command run again, for its user's eyes alone.
  const std::filesystem::path token = In("state/moonbarr/seat-" + code);
  ASSERT_TRUE(std::filesystem::exists(token));
  // Masked with perms::all, the mode must be exactly 0600: read and write for the owner, nothing
  // for group or others.
  EXPECT_EQ(std::filesystem::status(token).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A stranger with the code but no token cannot take the seat.
  setenv("XDG_STATE_HOME", In("elsewhere").c_str(), 1);
  // This program looks for tokens in a folder that has none. The host is still in its game
  // meanwhile, and the refusal must not disturb it.
  Program stranger({"--join", code, "--relay", url_}, In("stranger.err"));
  EXPECT_EQ(stranger.Wait(), 1);
  EXPECT_EQ(stranger.Errors(),
            "moonbarr: the relay closed the connection: 'that game has its guest: a dropped "
            "guest rejoins with its seat token'\n");
  setenv("XDG_STATE_HOME", In("state").c_str(), 1);

  // The same command again, but for its pictures' folder: every picture anew.
  Program guest(Guest(code, split, "back"), In("guest.err"));
  // The guest was given its whole script again and a new folder, so "back" must hold the pictures
  // from the first key wait on, not just those after the return.
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(host.Errors() + guest.Errors(), "");
  EXPECT_FALSE(std::filesystem::exists(token)) << "the token outlives the series";

  const auto pictures = test::FilesIn(In("host"));
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(split.keyWaits));
  EXPECT_TRUE(test::FilesIn(In("back")) == pictures);
  EXPECT_EQ(test::ReadFile(In("guest.txt")), test::ReadFile(In("host.txt")));
}

TEST_F(RelayPlay, ADroppedHostComesBackWithItsCodeAndSeatTokenAndPlaysOnAsTheAuthority) {
  StartRelay();
  const auto split = TenGames();
  // Optional, so that the killed program's object can be dropped before its successor starts.
  std::optional<Program> dropped;
  dropped.emplace(Host(split), In("dropped.err"));
  const std::string code = dropped->Code();
  Program guest(Guest(code, split), In("guest.err"));
  KillMidSeries(*dropped, "host");
  dropped.reset();
  // The host's token has a name of its own, "host-seat-" where the guest's has "seat-", so both
  // can lie in one folder for the same code.
  const std::filesystem::path token = In("state/moonbarr/host-seat-" + code);
  ASSERT_TRUE(std::filesystem::exists(token));

  // A stranger with the code cannot take the seat: neither without a token nor with one of
  // its own making.
  const std::vector<std::string> back = {"--host",
                                         "--code",
                                         code,
                                         "--relay",
                                         url_,
                                         "--keys",
                                         test::ScriptOf(split.host),
                                         "--snapshots",
                                         In("back"),
                                         "--record",
                                         In("host.txt")};
  // The first stranger is turned away by its own program, which finds no token to send. The second
  // has a token file, gets as far as the relay and is refused there, as the two error texts show.
  setenv("XDG_STATE_HOME", In("elsewhere").c_str(), 1);
  Program stranger(back, In("stranger.err"));
  EXPECT_EQ(stranger.Wait(), 1);
  EXPECT_EQ(stranger.Errors(), "moonbarr: no seat token is kept here for the game " + code +
                                   ": only the program that hosted it takes its seat again\n");
  std::filesystem::create_directories(In("elsewhere/moonbarr"));
  std::ofstream(In("elsewhere/moonbarr/host-seat-" + code)) << std::string(26, 'A') << "\n";
  Program forger(back, In("forger.err"));
  EXPECT_EQ(forger.Wait(), 1);
  EXPECT_EQ(forger.Errors(),
            "moonbarr: the relay closed the connection: 'no seat of that game has this token'\n");
  setenv("XDG_STATE_HOME", In("state").c_str(), 1);

  // The host catches up from the relay's log, every picture anew, and plays on; the guest
  // has waited meanwhile.
  Program host(back, In("host.err"));
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Errors() + guest.Errors(), "");
  EXPECT_FALSE(std::filesystem::exists(token)) << "the token outlives the series";

  // The guest's folder is the measure here, since it ran without a break; the folder "host" holds
  // just the pictures up to the kill.
  const auto pictures = test::FilesIn(In("guest"));
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(split.keyWaits));
  EXPECT_TRUE(test::FilesIn(In("back")) == pictures);
  EXPECT_EQ(test::ReadFile(In("host.txt")), test::ReadFile(In("guest.txt")));
  // The whole series' record, as one host's program would have written it.
  Program replay({"--replay", In("host.txt"), "--snapshots", In("replay")}, In("replay.err"));
  EXPECT_EQ(replay.Wait(), 0) << replay.Errors();
  EXPECT_TRUE(test::FilesIn(In("replay")) == pictures);
}

TEST_F(RelayPlay, NoReturnWithinTheRelaysLimitEndsTheOtherPlayerWithItsRecordWhole) {
  // A limit of one second, so that the test needn't wait long for the relay to give up on the
  // guest.
  StartRelay({"--return-limit", "1"});
  const auto split = TenGames();
  Program host(Host(split), In("host.err"));
  {
    Program guest(Guest(host.Code(), split), In("guest.err"));
    KillMidSeries(guest);
  }
  EXPECT_EQ(host.Wait(), 1);
  EXPECT_EQ(host.Errors(),
            "moonbarr: the relay closed the connection: 'the guest did not come back within 1 "
            "s'\n");
  // The record holds every key the host's game took, and replays to the same pictures.
  Program replay({"--replay", In("host.txt"), "--snapshots", In("replay")}, In("replay.err"));
  // The exit status is not checked, as the record breaks off in the middle of the series; Wait
  // still fails the test if the replay hangs.
  replay.Wait();
  EXPECT_TRUE(test::FilesIn(In("replay")) == test::FilesIn(In("host")));
}

TEST_F(RelayPlay, AHostAtARelayThatServesThePageShowsTheLinkThatJoinsItsGame) {
  std::filesystem::create_directories(In("page"));
  std::ofstream(In("page/index.html")) << "<!doctype html>";
  StartRelay({"--page", In("page")});
  Program host({"--host", "--relay", url_, "--keys", "space"}, In("host.err"));
  const std::string code = host.Code();
  // The line right after the code. The link has the relay's own port, under http in place of ws.
  EXPECT_EQ(host.NextLine(), "or in a browser: http://127.0.0.1:" + std::to_string(relay_->port()) +
                                 "/?join=" + code);
  // No guest has come, so the host is still waiting; SIGTERM must end it with status 0.
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
}

TEST(PageLink, IsTheRelaysPageBesideItsPathOverTheMatchingScheme) {
  // ws becomes http and wss becomes https. Port 80 is left out under http, being its default,
  // while 8443 stays. The last part of the path gives way to the page and an old query is dropped:
  // "/games/relay?code=K7Q2XM" becomes "/games/?join=K7Q2XM". An IPv6 address keeps its brackets.
  const struct {
    const char* relay;
    const char* link;
  } cases[] = {
      {"ws://127.0.0.1:8600", "http://127.0.0.1:8600/?join=K7Q2XM"},
      {"ws://relay.example.net:80/relay", "http://relay.example.net/?join=K7Q2XM"},
      {"wss://relay.example.net", "https://relay.example.net/?join=K7Q2XM"},
      {"wss://relay.example.net:8443/games/relay?code=K7Q2XM",
       "https://relay.example.net:8443/games/?join=K7Q2XM"},
      {"ws://[::1]:8600/relay", "http://[::1]:8600/?join=K7Q2XM"},
  };
  for (const auto& each : cases) {
    std::string why;
    const auto relay = ParseRelayUrl(each.relay, why);
    ASSERT_TRUE(relay) << each.relay << ": " << why;
    EXPECT_EQ(PageLink(*relay, "K7Q2XM"), each.link) << each.relay;
  }
}

}  // namespace
}  // namespace moonbarr
