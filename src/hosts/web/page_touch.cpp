/*
 * Ties the page's touch controls to the game's keys through one table. TouchControls picks the
 * names that fit the current key wait and the keys the person may use, and TouchKey turns a
 * touched name back into its key press. The names are all the two share with the page, so they
 * must match the page's own.
 */
#include "web/page_touch.h"

#include <algorithm>
#include <iterator>

#include "hosting/key_feeder.h"
#include "machine/key_codes.h"

namespace moonbarr {

namespace {

// The key waits a control belongs to.
enum class Group { kNone, kAnyKey, kSpeed, kAiming, kQuestion };

// The name must be unique in the table, since TouchKey takes the first match; a key may recur, as
// Enter does for "continue" and "fire".
struct Control {
  Group group;
  std::string_view name;
  KeyPress key;
};

// A key press holds a character code or a scan code, with 0 in the other place.
constexpr KeyPress Typed(char code) {
  return {static_cast<std::uint8_t>(code), 0};
}
constexpr KeyPress Extended(std::uint8_t scan) {
  return {0, scan};
}

// In the page's order. Any key answers "Press any key": Enter, as a gamepad's A does.
constexpr Control kControls[] = {
    {Group::kAnyKey, "continue", Typed(kCodeEnter)},
    {Group::kSpeed, "speed1", Typed('1')},
    {Group::kSpeed, "speed2", Typed('2')},
    {Group::kSpeed, "speed3", Typed('3')},
    {Group::kSpeed, "speed4", Typed('4')},
    {Group::kSpeed, "speed5", Typed('5')},
    {Group::kSpeed, "speed6", Typed('6')},
    {Group::kSpeed, "speed7", Typed('7')},
    {Group::kSpeed, "speed8", Typed('8')},
    {Group::kSpeed, "speed9", Typed('9')},
    {Group::kAiming, "lower", Extended(kScanLeft)},
    {Group::kAiming, "raise", Extended(kScanRight)},
    {Group::kAiming, "switch", Extended(kScanUp)},
    {Group::kAiming, "fire", Typed(kCodeEnter)},
    {Group::kAiming, "new-battlefield", Extended(kScanF1)},
    {Group::kAiming, "end", Typed(kCodeEsc)},
    {Group::kQuestion, "yes", Typed('y')},
    {Group::kQuestion, "no", Typed('n')},
};

Group GroupOf(KeyWait wait) {
  switch (wait) {
    case KeyWait::StartKey:
    case KeyWait::NoMenKey:
    case KeyWait::FarewellKey:
      return Group::kAnyKey;
    case KeyWait::SpeedQuestion:
      return Group::kSpeed;
    case KeyWait::Aiming:
      return Group::kAiming;
    case KeyWait::AnotherRound:
      return Group::kQuestion;
    case KeyWait::None:
      break;
  }
  // No control is in this group, so a wait of kind None shows nothing.
  return Group::kNone;
}

}  // namespace

std::vector<std::string_view> TouchControls(KeyWait wait, PersonsKeys keys) {
  std::vector<std::string_view> names;
  const Group group = GroupOf(wait);
  for (const Control& control : kControls) {
    if (control.group != group || keys == PersonsKeys::kNone) continue;
    // When the person has some keys but not all, only those that act in the computer's turn stay.
    if (keys == PersonsKeys::kAll || ActsInComputersTurn(control.key)) {
      names.push_back(control.name);
    }
  }
  return names;
}

// Does not look at the current wait: a known name gives its key whether or not its control is
// shown. An unknown name gives nothing.
std::optional<KeyPress> TouchKey(std::string_view name) {
  const auto found = std::find_if(std::begin(kControls), std::end(kControls),
                                  [name](const Control& control) { return control.name == name; });
  if (found == std::end(kControls)) return std::nullopt;
  return found->key;
}

}  // namespace moonbarr
