/*
 * Checks how repeated looks at the browser's gamepads become events: connections, presses and
 * disconnections. A PadBoard remembers what the earlier looks saw, and LookAtBrowserPad adds to a
 * list whatever changed since. The tests therefore feed it looks in order of time, with made-up
 * times instead of a real clock. The last two tests cover the speed question, where pads and
 * keyboard choose the same value.
 */
#include "web/page_pads.h"

#include <gtest/gtest.h>

namespace moonbarr {
namespace {

using Kind = PadEvent::Kind;
// The looks are written in milliseconds, but the board is given nanoseconds.
constexpr std::int64_t kMs = 1'000'000;

// Buttons of the browser's standard layout.
constexpr int kA = 1 << 0;
constexpr int kLeftTrigger = 1 << 6;
constexpr int kStart = 1 << 9;
constexpr int kUp = 1 << 12;
constexpr int kRight = 1 << 15;
constexpr int kGuide = 1 << 16;
// Takes the place of the buttons when the browser no longer has the pad. As -1 has all its bits
// set, testing single buttons cannot tell it from a pad with everything pressed.
constexpr int kGone = -1;

struct Look {
  std::int64_t ms;
  // The browser's number for the pad, from 0. It is not the slot in the events, which counts from
  // 1 and is given out by order of arrival.
  int index;
  int buttons;
  int x = 0;
  int y = 0;
};

PadEvent Press(int slot, PadControl control) {
  return {Kind::kPress, slot, control, {}};
}

// What the looks at the pads give, one after the other.
std::vector<PadEvent> Events(PadBoard& pads, std::initializer_list<Look> looks) {
  // The list starts empty on each call but the board does not, so a second call with the same
  // board continues where the first stopped.
  std::vector<PadEvent> events;
  for (const Look& look : looks) {
    LookAtBrowserPad(pads, look.index, "Xbox 360 Controller (XInput STANDARD GAMEPAD)",
                     look.buttons, look.x, look.y, look.ms * kMs, events);
  }
  return events;
}

TEST(PagePads, ButtonsPressWhenTheyGoDown) {
  PadBoard pads;
  const std::vector<PadEvent> expected = {
      {Kind::kConnected, 1, PadControl::kOther, "Xbox 360 Controller"},
      Press(1, PadControl::kA),
      Press(1, PadControl::kStart),  // A still held: not again
      Press(1, PadControl::kA),      // let go and pressed again
      Press(1, PadControl::kOther),  // a trigger answers "Press any key"
      Press(1, PadControl::kGuide),
  };
  // A is held from 10 to 2010 ms and gives one press, since buttons do not repeat as directions
  // do. The bracketed part of the browser's name for the pad is dropped from the event.
  EXPECT_EQ(Events(pads, {{0, 0, 0},
                          {10, 0, kA},
                          {2000, 0, kA},
                          {2010, 0, kA | kStart},
                          {2020, 0, 0},
                          {2030, 0, kA},
                          {2040, 0, kLeftTrigger},
                          {2050, 0, kGuide}}),
            expected);
}

TEST(PagePads, HeldDirectionsRepeatAsAKeyboardsKeys) {
  struct Case {
    const char* what;
    std::initializer_list<Look> looks;
    std::vector<PadEvent> presses;  // after the pad's connection
  };
  const PadEvent up = Press(1, PadControl::kUp);
  const PadEvent right = Press(1, PadControl::kRight);
  // In the first row the press at 0 repeats at 500, then at 533 and 570, while 499 and 520 are too
  // early. After a late look the interval counts from that look: 900 repeats, 910 does not, 933
  // does. When the stick joins at 100 the delay is not restarted, or the repeat at 500 would be
  // missing. A second direction at 300 has its own delay and first repeats at 800.
  const Case cases[] = {
      {"the D-pad held: at once, after the delay, then at the interval",
       {{0, 0, kUp}, {499, 0, kUp}, {500, 0, kUp}, {520, 0, kUp}, {533, 0, kUp}, {570, 0, kUp}},
       {up, up, up, up}},
      {"a late look does not make up the repeats it missed",
       {{0, 0, kUp}, {900, 0, kUp}, {910, 0, kUp}, {933, 0, kUp}},
       {up, up, up}},
      {"let go, the repeat stops", {{0, 0, kUp}, {400, 0, 0}, {600, 0, 0}}, {up}},
      {"the stick pushed, as the D-pad",
       {{0, 0, 0, 0, -30000}, {500, 0, 0, 0, -30000}, {510, 0, 0, 0, 0}, {600, 0, 0, 0, 0}},
       {up, up}},
      {"the stick joining the D-pad's direction presses nothing more",
       {{0, 0, kUp}, {100, 0, kUp, 0, -30000}, {200, 0, 0, 0, -30000}, {500, 0, 0, 0, -30000}},
       {up, up}},
      {"a second direction repeats instead of the first",
       {{0, 0, kUp}, {300, 0, kUp | kRight}, {600, 0, kUp | kRight}, {800, 0, kUp | kRight}},
       {up, right, right}},
  };
  for (const Case& c : cases) {
    PadBoard pads;
    std::vector<PadEvent> events = Events(pads, c.looks);
    // Erasing from an empty list is undefined, so the test must stop here if even the connection
    // is missing.
    ASSERT_FALSE(events.empty()) << c.what;
    events.erase(events.begin());
    EXPECT_EQ(events, c.presses) << c.what;
  }
}

TEST(PagePads, ReleasedDirectionsStopRepeating) {
  PadBoard pads;
  Events(pads, {{0, 0, kRight}});
  pads.Release();
  // The button is still down, yet it neither repeats nor counts as a new press. The pad is not
  // announced again either, so Release keeps it connected.
  EXPECT_TRUE(Events(pads, {{600, 0, kRight}, {700, 0, kRight}}).empty());
}

TEST(PagePads, EachPadTakesTheFirstFreeSlot) {
  PadBoard pads;
  const std::vector<PadEvent> expected = {
      {Kind::kConnected, 1, PadControl::kOther, "Xbox 360 Controller"},
      {Kind::kConnected, 2, PadControl::kOther, "Xbox 360 Controller"},
      Press(2, PadControl::kA),
      {Kind::kDisconnected, 1, PadControl::kOther, "Xbox 360 Controller"},
      {Kind::kConnected, 1, PadControl::kOther, "Xbox 360 Controller"},
      Press(1, PadControl::kA),
  };
  // The browser's pad 3 comes first and gets slot 1, pad 0 gets slot 2. When pad 3 goes, pad 5
  // takes the freed slot 1, while pad 0 keeps its own.
  EXPECT_EQ(Events(pads, {{0, 3, 0},
                          {0, 0, 0},
                          {10, 0, kA},
                          {20, 3, kGone},
                          {20, 3, kGone},  // gone already: nothing
                          {30, 5, 0},
                          {40, 5, kA}}),
            expected);
  EXPECT_EQ(pads.count(), 2);
}

// The shoulders at the speed question, as the page's pads press them.
TEST(PagePads, ShouldersStepTheSpeedWithinOneToNine) {
  using Step = PadAction::Kind;
  // The ends hold instead of wrapping: faster at 9 stays 9 and slower at 1 stays 1.
  const struct {
    int speed;
    Step step;
    int stepped;
  } cases[] = {
      {5, Step::kFaster, 6}, {9, Step::kFaster, 9}, {5, Step::kSlower, 4}, {1, Step::kSlower, 1}};
  for (const auto& c : cases) EXPECT_EQ(SteppedSpeed(c.speed, c.step), c.stepped) << c.speed;
}

// A digit typed at the speed question is where A starts the next time; nothing else is.
TEST(PagePads, TheSpeedTypedIsWhereAStarts) {
  // A result of 0 means that no speed was chosen. The digit '0' gives it too, as speeds start at
  // 1, and so does '7' typed while aiming.
  const struct {
    KeyWait wait;
    KeyPress key;
    int speed;
  } cases[] = {{KeyWait::SpeedQuestion, {'7', 0}, 7},
               {KeyWait::SpeedQuestion, {'0', 0}, 0},
               {KeyWait::SpeedQuestion, {13, 0}, 0},
               {KeyWait::Aiming, {'7', 0}, 0}};
  for (const auto& c : cases) EXPECT_EQ(ChosenSpeed(c.wait, c.key), c.speed) << c.key.code;
}

}  // namespace
}  // namespace moonbarr
