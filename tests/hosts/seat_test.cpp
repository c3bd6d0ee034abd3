// Who answers each key wait of a network game, and what the window's title says there.
#include <gtest/gtest.h>

#include "hosting/key_feeder.h"
#include "hosting/partner.h"
#include "support/test_machine.h"

namespace moonbarr {
namespace {

TEST(Seat, EachKeyWaitBelongsToOneMachineButTheFarewellToBoth) {
  struct Case {
    KeyWait wait;
    int player;  // whose turn
    bool host;   // the host's person answers
    bool guest;  // the guest's person answers
  };
  const Case cases[] = {
      {KeyWait::StartKey, 1, true, false},     {KeyWait::SpeedQuestion, 2, true, false},
      {KeyWait::Aiming, 1, true, false},       {KeyWait::Aiming, 2, false, true},
      {KeyWait::NoMenKey, 1, true, false},     {KeyWait::NoMenKey, 2, false, true},
      {KeyWait::AnotherRound, 2, true, false}, {KeyWait::FarewellKey, 1, true, true},
      {KeyWait::FarewellKey, 2, true, true},
  };
  for (const Case& c : cases) {
    KeyWaitInfo s;
    s.kind = c.wait;
    s.player = c.player;
    const auto where = ::testing::Message() << static_cast<int>(c.wait) << " player " << c.player;
    EXPECT_TRUE(SeatAnswers(Seat::Alone, s)) << where;
    EXPECT_EQ(SeatAnswers(Seat::Host, s), c.host) << where;
    EXPECT_EQ(SeatAnswers(Seat::Guest, s), c.guest) << where;
    // The host takes the guest's keys over the network; the guest takes every key from the
    // host but its own farewell.
    EXPECT_EQ(KeyComesOver(Seat::Host, s), !c.host) << where;
    EXPECT_EQ(KeyComesOver(Seat::Guest, s), c.wait != KeyWait::FarewellKey) << where;
    EXPECT_FALSE(KeyComesOver(Seat::Alone, s)) << where;
  }
}

TEST(Seat, TheTitleSaysWhoseTurnItIsAndWhichGunIsYours) {
  KeyWaitInfo s;
  s.kind = KeyWait::Aiming;
  s.player = 2;
  EXPECT_EQ(TurnTitle(Seat::Host, s), "the guest's turn - you play the left gun");
  EXPECT_EQ(TurnTitle(Seat::Guest, s), "your turn - you play the right gun");
  s.kind = KeyWait::AnotherRound;
  EXPECT_EQ(TurnTitle(Seat::Guest, s), "the host's turn - you play the right gun");
  EXPECT_EQ(TurnTitle(Seat::Alone, s), "");
}

// A partner that only sits: the feeder's script types at this seat's waits alone.
class SittingPartner : public Partner {
 public:
  explicit SittingPartner(Seat seat) : seat_(seat) {}
  Seat seat() const override { return seat_; }
  void SetWake(std::function<void()>) override {}
  void KeyWaitBegins(const KeyWaitInfo&) override {}
  void Press(KeyPress) override {}
  std::optional<KeyPress> Take() override { return std::nullopt; }
  bool Failed() const override { return false; }
  void Check() const override {}

 private:
  Seat seat_;
};

TEST(Seat, AScriptTypesOnlyAtItsOwnPlayersWaits) {
  SittingPartner guest(Seat::Guest);
  KeyFeeder feeder(test::Keys("a b"), std::nullopt, &guest);
  const auto next = [&](KeyWait kind, int player) {
    KeyWaitInfo wait;
    wait.kind = kind;
    wait.player = player;
    return feeder.Next(wait);
  };
  EXPECT_FALSE(next(KeyWait::SpeedQuestion, 1));
  EXPECT_FALSE(next(KeyWait::Aiming, 1));
  EXPECT_EQ(next(KeyWait::Aiming, 2)->key, (KeyPress{'a', 0}));
  EXPECT_FALSE(next(KeyWait::AnotherRound, 2));
  EXPECT_EQ(next(KeyWait::FarewellKey, 1)->key, (KeyPress{'b', 0}));
}

}  // namespace
}  // namespace moonbarr
