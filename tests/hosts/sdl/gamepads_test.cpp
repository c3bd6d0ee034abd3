// A gamepad's buttons and stick, pressed on SDL's virtual joystick, as the game's key
// presses at each key wait.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gamepads.h"
#include "machine/key_codes.h"
#include "support/program.h"

namespace moonbarr {
namespace {

// Fixture with one virtual pad plugged in and announced in slot 1. A test sets the pad's state,
// and Pump carries SDL's events through pads_.Handle into board_ and hands back the PadEvents that
// came of it.
class GamepadsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before SDL starts, since SDL takes this hint from the environment; it lets pad events
    // through without the keyboard's focus.
    test::SetEnvironment("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(pads_.Open(), "");
    // With SDL's own axis and button counts and no hats, an SDL_CONTROLLER_* value serves directly
    // as the raw index on the joystick. The D-pad is four of the buttons.
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    // Takes the connection out of the queue, so that a test's first Pump returns only what the
    // test itself caused.
    const std::vector<PadEvent> plugged = Pump();
    ASSERT_EQ(plugged.size(), 1U);
    EXPECT_EQ(plugged[0].kind, PadEvent::Kind::kConnected);
    EXPECT_EQ(plugged[0].slot, 1);
  }
  // Runs even when SetUp failed half way, so joystick_ may be null here. It is closed before
  // SDL_Quit ends the subsystem it belongs to.
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    SDL_Quit();
  }

  // What the pads made of the events since the last look, at now.
  std::vector<PadEvent> Pump(std::int64_t now = 0) {
    // A virtual pad's new state turns into events only when SDL updates its joysticks, so a press
    // and release set between two pumps would go unseen.
    SDL_PumpEvents();
    std::vector<PadEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads_.Handle(event, now, board_, events);
    return events;
  }
  // One change, one pump: a press needs a second call to let go. The time now is what a held
  // direction's repeats are counted from.
  std::vector<PadEvent> Button(SDL_GameControllerButton button, bool down, std::int64_t now = 0) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    return Pump(now);
  }
  // Both axes are set before the one pump. Values must fit Sint16, -32768 to 32767.
  std::vector<PadEvent> Stick(int x, int y) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    return Pump();
  }
  // The one control a press came as.
  PadControl Pressed(const std::vector<PadEvent>& events) {
    // EXPECT notes the failure but goes on, so the next line must guard events[0] against an empty
    // list.
    EXPECT_EQ(events.size(), 1U);
    if (events.size() != 1 || events[0].kind != PadEvent::Kind::kPress) return PadControl::kOther;
    return events[0].control;
  }

  Gamepads pads_;
  // Remembers held directions from one Pump to the next, so a test has to let go of what it
  // pressed before it expects a fresh press.
  PadBoard board_;
  // Null until SetUp opens it, and again once a test has closed it itself.
  SDL_Joystick* joystick_ = nullptr;
};

// A character key carries its code and a zero scan code; Extended is the reverse, zero and then
// the scan code.
constexpr KeyPress Typed(char c) {
  return {static_cast<std::uint8_t>(c), 0};
}
constexpr KeyPress Extended(std::uint8_t scan) {
  return {0, scan};
}
PadAction Key(KeyPress key) {
  return {PadAction::Kind::kKey, key};
}

TEST_F(GamepadsTest, EachButtonIsTheKeyOfTheWait) {
  using B = SDL_GameControllerButton;
  using K = PadAction::Kind;
  struct Case {
    B button;
    KeyWait wait;
    PadAction action;
  };
  // The same button changes its meaning with the wait: A is Enter when aiming but y at another
  // round. An empty action means the button does nothing at that wait.
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, KeyWait::Aiming, Key(Typed(kCodeEnter))},
      {SDL_CONTROLLER_BUTTON_A, KeyWait::SpeedQuestion, Key(Typed('7'))},
      {SDL_CONTROLLER_BUTTON_A, KeyWait::AnotherRound, Key(Typed('y'))},
      {SDL_CONTROLLER_BUTTON_B, KeyWait::AnotherRound, Key(Typed('n'))},
      {SDL_CONTROLLER_BUTTON_B, KeyWait::Aiming, {}},
      {SDL_CONTROLLER_BUTTON_Y, KeyWait::Aiming, Key(Extended(kScanF1))},
      {SDL_CONTROLLER_BUTTON_BACK, KeyWait::Aiming, Key(Typed(kCodeEsc))},
      {SDL_CONTROLLER_BUTTON_BACK, KeyWait::SpeedQuestion, Key(Typed(kCodeEsc))},
      {SDL_CONTROLLER_BUTTON_X, KeyWait::Aiming, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyWait::SpeedQuestion, {K::kSlower, {}}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyWait::SpeedQuestion, {K::kFaster, {}}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyWait::Aiming, {}},
      {SDL_CONTROLLER_BUTTON_START, KeyWait::Aiming, {K::kMenu, {}}},
      {SDL_CONTROLLER_BUTTON_GUIDE, KeyWait::AnotherRound, {K::kMenu, {}}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyWait::Aiming, Key(Extended(kScanUp))},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyWait::Aiming, Key(Extended(kScanDown))},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyWait::Aiming, Key(Extended(kScanLeft))},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KeyWait::Aiming, Key(Extended(kScanRight))},
      // Any button answers "Press any key".
      {SDL_CONTROLLER_BUTTON_X, KeyWait::StartKey, Key(Typed(kCodeEnter))},
      {SDL_CONTROLLER_BUTTON_B, KeyWait::NoMenKey, Key(Typed(kCodeEnter))},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, KeyWait::FarewellKey, Key(Typed(kCodeEnter))},
  };
  for (const Case& c : cases) {
    // The press must come as exactly one event even where the wait has no use for it; only
    // MapPadControl knows of waits.
    const PadControl control = Pressed(Button(c.button, true));
    // The 7 is the speed chosen so far: A at the speed question types it as '7', while the
    // shoulders ask for a step instead of typing a key.
    EXPECT_EQ(MapPadControl(control, c.wait, 7), c.action)
        << SDL_GameControllerGetStringForButton(c.button) << " at wait "
        << static_cast<int>(c.wait);
    // A release reports nothing, but it must be pumped so that the next case starts with no button
    // held.
    EXPECT_TRUE(Button(c.button, false).empty());
  }
}

TEST_F(GamepadsTest, TheStickIsTheDPadAndHeldDirectionsRepeat) {
  // Past a third of its way the stick presses once; back within a quarter it lets go.
  EXPECT_EQ(Pressed(Stick(-20000, 3000)), PadControl::kLeft);
  // A full push is 32768, so a third is about 10923 and a quarter 8192. 9000 lies between them and
  // changes nothing, which keeps a trembling stick from pressing again and again.
  EXPECT_TRUE(Stick(-9000, 0).empty());  // still held
  EXPECT_TRUE(Stick(-5000, 0).empty());  // let go
  EXPECT_EQ(Pressed(Stick(0, 30000)), PadControl::kDown);
  EXPECT_TRUE(Stick(0, 0).empty());
  // An empty list looks the same for held and let go; that no repeat is due proves that nothing is
  // held any more.
  EXPECT_EQ(board_.NextRepeat(), std::nullopt);

  // A held direction: at once, after the delay, then at the interval; late repeats are not
  // made up.
  EXPECT_EQ(Pressed(Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true, 1000)), PadControl::kRight);
  std::vector<PadEvent> repeats;
  // Time is passed in, so no waiting is needed. One nanosecond early gives nothing; the exact
  // moment counts as due.
  board_.Repeat(1000 + kPadRepeatDelayNs - 1, repeats);
  EXPECT_TRUE(repeats.empty());
  board_.Repeat(1000 + kPadRepeatDelayNs, repeats);
  board_.Repeat(1000 + kPadRepeatDelayNs + kPadRepeatIntervalNs, repeats);
  // Nine intervals have passed since the last look, yet one press is added: 3 in all, where making
  // them up would give 11.
  board_.Repeat(1000 + kPadRepeatDelayNs + 10 * kPadRepeatIntervalNs, repeats);
  EXPECT_EQ(repeats.size(), 3U);
  for (const PadEvent& repeat : repeats) EXPECT_EQ(repeat.control, PadControl::kRight);
  // The stick pushed the same way while the D-pad holds it adds no press.
  EXPECT_TRUE(Stick(30000, 0).empty());
  EXPECT_TRUE(Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false).empty());
  EXPECT_NE(board_.NextRepeat(), std::nullopt);  // the stick holds it still
  EXPECT_TRUE(Stick(0, 0).empty());
  EXPECT_EQ(board_.NextRepeat(), std::nullopt);
}

TEST_F(GamepadsTest, PadsTakeTheFirstFreeSlotAndSaySoWhenTheyComeAndGo) {
  const int second = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  // The instance id stays with the pad, whereas its device index moves when another pad goes.
  const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
  auto events = Pump();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].kind, PadEvent::Kind::kConnected);
  EXPECT_EQ(events[0].slot, 2);
  EXPECT_EQ(pads_.count(), 2);

  // The first unplugged: its slot is free for the next pad, and the second keeps its own.
  SDL_JoystickClose(joystick_);
  // Keeps TearDown from closing the same joystick twice.
  joystick_ = nullptr;
  // Index 0 is the first pad attached; taking it away moves the second down to index 0.
  SDL_JoystickDetachVirtual(0);
  events = Pump();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].kind, PadEvent::Kind::kDisconnected);
  EXPECT_EQ(events[0].slot, 1);
  EXPECT_EQ(pads_.count(), 1);
  const int third = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(third, 0);
  events = Pump();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].slot, 1);
  // The second pad is now SDL's device 0 but was never announced anew, so slots do not follow
  // SDL's indexes.
  EXPECT_EQ(SDL_JoystickGetDeviceInstanceID(0), secondId);
}

}  // namespace
}  // namespace moonbarr
