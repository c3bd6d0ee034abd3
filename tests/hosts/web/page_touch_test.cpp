/*
 * Checks which on-screen buttons are offered for a given key wait and set of permitted keys, and
 * which key press a button stands for. The first test flattens the offered names into one string
 * and compares it with a table. The second takes its expected key from ParseKeyScript, so buttons
 * and key scripts are held to the same key values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_script.h"
#include "web/page_touch.h"

namespace moonbarr {
namespace {

// Joins the names with single spaces in the order TouchControls gives them, so the order of the
// buttons is tested too; no buttons at all give "".
std::string Names(KeyWait wait, PersonsKeys keys) {
  std::string names;
  for (const std::string_view name : TouchControls(wait, keys)) {
    names += (names.empty() ? "" : " ") + std::string(name);
  }
  return names;
}

TEST(TouchControls, EachKeyWaitShowsTheButtonsItTakes) {
  using enum KeyWait;
  using enum PersonsKeys;
  struct Case {
    KeyWait wait;
    PersonsKeys keys;
    const char* names;
  };
  const Case cases[] = {
      {StartKey, kAll, "continue"},
      {SpeedQuestion, kAll, "speed1 speed2 speed3 speed4 speed5 speed6 speed7 speed8 speed9"},
      {Aiming, kAll, "lower raise switch fire new-battlefield end"},
      {NoMenKey, kAll, "continue"},
      {AnotherRound, kAll, "yes no"},
      {FarewellKey, kAll, "continue"},
      {None, kAll, ""},
      // In the computer's turn only what acts there; while the keys are replayed nothing.
      {Aiming, kEscAndF1, "new-battlefield end"},
      {AnotherRound, kEscAndF1, ""},
      {FarewellKey, kEscAndF1, ""},
      {Aiming, kNone, ""},
      {SpeedQuestion, kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.wait, c.keys), c.names)
        << static_cast<int>(c.wait) << " " << static_cast<int>(c.keys);
  }
}

TEST(TouchControls, EachTypesTheKeyAKeyboardWould) {
  const std::pair<const char*, const char*> keys[] = {
      {"continue", "enter"}, {"speed1", "1"},  {"speed9", "9"},   {"lower", "left"},
      {"raise", "right"},    {"switch", "up"}, {"fire", "enter"}, {"new-battlefield", "f1"},
      {"end", "esc"},        {"yes", "y"},     {"no", "n"},
  };
  for (const auto& [control, script] : keys) {
    std::string error;
    const auto expected = ParseKeyScript(script, error);
    // Must stop the test here, because front() below needs a parsed script with a key in it.
    ASSERT_TRUE(expected && expected->size() == 1) << script << ": " << error;
    EXPECT_EQ(TouchKey(control), expected->front()) << control;
  }
  // A name that belongs to no button gives an empty result, not some default key.
  EXPECT_FALSE(TouchKey("menu"));
  EXPECT_FALSE(TouchKey(""));
}

}  // namespace
}  // namespace moonbarr
