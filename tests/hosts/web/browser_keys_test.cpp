/*
 * Checks what a browser's keyboard event turns into: key presses for the PC, an action of the page
 * itself, or a key of the menu. Tables pair an event with the expected result and run it through
 * MapBrowserKey or MapBrowserMenuKey. Both take the same event, so one key can have two meanings:
 * Enter types 13 for the PC and chooses in the menu.
 */
#include <gtest/gtest.h>

#include "web/browser_keys.h"

namespace moonbarr {
namespace {

// One bit apiece, so that a row can combine modifiers: kCtrl | kAlt | kAltGraph is 2 + 4 + 8 = 14.
enum Modifier { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8, kNumLock = 16 };

// The code is the key's place and the key is what the layout makes of it, as in the browser's
// KeyboardEvent. The two differ on purpose in rows such as KeyQ with "a", a French keyboard.
BrowserKey Event(const std::string& code, const std::string& key, int modifiers = kNone) {
  BrowserKey event;
  event.code = code;
  event.key = key;
  event.shift = modifiers & kShift;
  event.ctrl = modifiers & kCtrl;
  event.alt = modifiers & kAlt;
  event.altGraph = modifiers & kAltGraph;
  event.numLock = modifiers & kNumLock;
  return event;
}

TEST(BrowserKeys, KeysTypeWhatTheWindowsKeysType) {
  struct Case {
    BrowserKey event;
    // A character is {code, 0} and a key without one is {0, number}, so the up arrow is {0, 72}.
    // An empty list means the PC gets nothing.
    std::vector<KeyPress> keys;
  };
  // The AltGr row sets Ctrl and Alt as well, and must still give '@' rather than the {0, 16} that
  // KeyQ gives with Alt alone.
  const Case cases[] = {
      {Event("Enter", "Enter"), {{13, 0}}},
      {Event("NumpadEnter", "Enter"), {{13, 0}}},
      {Event("Escape", "Escape"), {{27, 0}}},
      {Event("Tab", "Tab", kShift), {{0, 15}}},
      {Event("ArrowUp", "ArrowUp"), {{0, 72}}},
      {Event("ArrowLeft", "ArrowLeft"), {{0, 75}}},
      {Event("ArrowRight", "ArrowRight", kCtrl), {{0, 116}}},
      {Event("PageUp", "PageUp", kCtrl), {{0, 132}}},
      {Event("Delete", "Delete"), {{0, 83}}},
      {Event("F1", "F1"), {{0, 59}}},
      {Event("F10", "F10", kCtrl), {{0, 103}}},
      {Event("F12", "F12", kShift), {{0, 136}}},  // F12 alone is the menu's
      {Event("F3", "F3", kAlt), {{0, 106}}},
      // Alt with a letter or digit: the key's place, whatever the layout types there.
      {Event("KeyQ", "a", kAlt), {{0, 16}}},
      {Event("Digit1", "&", kAlt), {{0, 120}}},
      {Event("Equal", "=", kAlt), {{0, 131}}},
      {Event("KeyA", "a", kCtrl), {{1, 0}}},
      {Event("KeyZ", "Z", kCtrl | kShift), {{26, 0}}},
      // The keypad: cursor keys without Num Lock, digits with it.
      {Event("Numpad8", "ArrowUp"), {{0, 72}}},
      {Event("Numpad8", "8", kNumLock), {{'8', 0}}},
      {Event("NumpadDecimal", "Delete"), {{0, 83}}},
      {Event("NumpadAdd", "+", kNumLock), {{'+', 0}}},
      // Text as the layout types it, Shift and AltGr applied, in the PC's code page.
      {Event("Digit5", "5"), {{'5', 0}}},
      {Event("KeyY", "Y", kShift), {{'Y', 0}}},
      {Event("Space", " "), {{' ', 0}}},
      {Event("Digit2", "\xC3\xA9"), {{130, 0}}},                   // é on a French keyboard
      {Event("KeyQ", "@", kCtrl | kAlt | kAltGraph), {{'@', 0}}},  // AltGr
      // Nothing for the PC.
      {Event("KeyE", "\xE2\x82\xAC", kAltGraph), {}},  // €, which the PC cannot show
      {Event("ShiftLeft", "Shift", kShift), {}},
      {Event("CapsLock", "CapsLock"), {}},
      {Event("BracketLeft", "Dead"), {}},  // a dead key, before the letter it accents
      {Event("Numpad5", "Clear"), {}},
  };
  for (const Case& c : cases) {
    const BrowserKeyAction action = MapBrowserKey(c.event);
    EXPECT_EQ(action.keys, c.keys) << c.event.code << " " << c.event.key;
    // A row without keys must also give no page action, so an ignored key cannot open the menu or
    // switch fullscreen unnoticed.
    EXPECT_EQ(action.kind, c.keys.empty() ? KeyAction::Kind::None : KeyAction::Kind::Key)
        << c.event.code;
  }
}

TEST(BrowserKeys, ThePagesOwnKeys) {
  using Kind = KeyAction::Kind;
  EXPECT_EQ(MapBrowserKey(Event("F11", "F11")).kind, Kind::ToggleFullscreen);
  EXPECT_EQ(MapBrowserKey(Event("Enter", "Enter", kAlt)).kind, Kind::ToggleFullscreen);
  EXPECT_EQ(MapBrowserKey(Event("PrintScreen", "PrintScreen")).kind, Kind::Screenshot);
  EXPECT_EQ(MapBrowserKey(Event("F12", "F12")).kind, Kind::Menu);
  for (const char* code : {"F11", "F12"}) {
    // A held key keeps sending events marked as repeats. If they counted, fullscreen would flip
    // back and forth until the key is let go.
    BrowserKey held = Event(code, code);
    held.repeat = true;
    EXPECT_EQ(MapBrowserKey(held).kind, Kind::None) << code;
  }
}

TEST(BrowserKeys, TheMenusKeys) {
  struct Case {
    BrowserKey event;
    std::optional<MenuKey> key;
  };
  // The keypad steers the menu with or without Num Lock: Numpad2 means down even where it types
  // "2", unlike in MapBrowserKey, which types the digit.
  const Case cases[] = {
      {Event("ArrowUp", "ArrowUp"), MenuKey::kUp},
      {Event("Numpad2", "2", kNumLock), MenuKey::kDown},
      {Event("Numpad4", "ArrowLeft"), MenuKey::kLeft},
      {Event("ArrowRight", "ArrowRight"), MenuKey::kRight},
      {Event("Enter", "Enter"), MenuKey::kChoose},
      {Event("NumpadEnter", "Enter"), MenuKey::kChoose},
      {Event("Space", " "), MenuKey::kChoose},
      {Event("Escape", "Escape"), MenuKey::kBack},
      {Event("Backspace", "Backspace"), MenuKey::kBack},
      {Event("Enter", "Enter", kAlt), std::nullopt},  // fullscreen's
      {Event("KeyY", "y"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MapBrowserMenuKey(c.event), c.key) << c.event.code;
}

}  // namespace
}  // namespace moonbarr
