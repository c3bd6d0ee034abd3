// Programs meeting at a real moonbarr-relay on the loopback address: two players, and
// spectators who watch from the start or come late.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  int Wait() {
    const auto status = test::Program::Wait(kCeilingSeconds);
    EXPECT_TRUE(status) << "the program hangs";
    return status.value_or(-1);
  }
  std::string Code() {
    const auto code = test::Program::RelayCode();
    EXPECT_TRUE(code) << "the host did not say its code";
    return code.value_or("");
  }
};

class RelayPlay : public test::FolderTest {
 protected:
  void SetUp() override {
    test::FolderTest::SetUp();
    relay_.emplace(std::vector<std::string>{}, In("relay.err"));
    ASSERT_TRUE(relay_->ok()) << test::ReadFile(In("relay.err"));
    url_ = "ws://127.0.0.1:" + std::to_string(relay_->port());
  }
  std::optional<test::RelayProcess> relay_;
  std::string url_;
};

TEST_F(RelayPlay, PlayersAndSpectatorsEarlyAndLateSeeTheSamePictureAtEveryKeyWait) {
  // A ten-game series at one keyboard, split into the keys of each player.
  constexpr std::uint32_t kSeed = 15;
  std::string oneKeyboard = "space 9 ";
  for (int game = 1; game < 10; ++game) oneKeyboard += "enter*30 y ";
  const auto split = test::SplitAtOneKeyboard(kSeed, oneKeyboard + "enter*30 space");
  ASSERT_EQ(split.games, 10);

  Program host({"--host", "--relay", url_, "--seed", std::to_string(kSeed), "--keys",
                test::ScriptOf(split.host), "--snapshots", In("host"), "--record", In("host.txt")},
               In("host.err"));
  const std::string code = host.Code();
  // A spectator's own keys answer its farewell alone.
  Program early({"--watch", code, "--relay", url_, "--keys", "space", "--snapshots", In("early")},
                In("early.err"));
  Program guest({"--join", code, "--relay", url_, "--keys", test::ScriptOf(split.guest),
                 "--snapshots", In("guest"), "--record", In("guest.txt")},
                In("guest.err"));
  EXPECT_EQ(guest.Wait(), 0) << guest.Errors();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(early.Wait(), 0) << early.Errors();
  Program late({"--watch", code, "--relay", url_, "--keys", "space", "--snapshots", In("late")},
               In("late.err"));
  EXPECT_EQ(late.Wait(), 0) << late.Errors();
  EXPECT_EQ(host.Errors() + guest.Errors() + early.Errors() + late.Errors(), "");

  const auto pictures = test::FilesIn(In("host"));
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(split.keyWaits));
  for (const char* follower : {"guest", "early", "late"}) {
    EXPECT_TRUE(test::FilesIn(In(follower)) == pictures) << follower;
  }
  EXPECT_EQ(test::ReadFile(In("guest.txt")), test::ReadFile(In("host.txt")));
  Program replay({"--replay", In("host.txt"), "--snapshots", In("replay")}, In("replay.err"));
  EXPECT_EQ(replay.Wait(), 0) << replay.Errors();
  EXPECT_TRUE(test::FilesIn(In("replay")) == pictures);
}

}  // namespace
}  // namespace moonbarr
