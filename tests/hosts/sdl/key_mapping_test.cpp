/*
 * Checks how SDL keys and typed text become the PC's key presses, with no window or event queue.
 * Keysym builds a key as SDL would report it, and MapKeyDown sorts it into a key press, a window
 * command, text to come, or nothing. Keys that type a character are left to MapText, which takes
 * the text as UTF-8. A KeyPress holds a character code and 0, or 0 and a scan code.
 */
#include <gtest/gtest.h>

#include "key_mapping.h"

namespace moonbarr {
namespace {

// Without a scan code the key's place is looked up from sym in SDL's current key map. Cases where
// letter and place differ must give it themselves.
SDL_Keysym Keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                  SDL_Scancode scan = SDL_SCANCODE_UNKNOWN) {
  SDL_Keysym keysym{};
  keysym.sym = sym;
  keysym.mod = mod;
  keysym.scancode = scan == SDL_SCANCODE_UNKNOWN ? SDL_GetScancodeFromKey(sym) : scan;
  return keysym;
}

TEST(KeyMapping, KeysBecomeThePcsKeyPresses) {
  struct Case {
    SDL_Keysym keysym;
    KeyPress key;
  };
  // Function keys count up from a base for each modifier: F1 is 59, so F10 is 68; with Shift F1 is
  // 84. Ctrl with a letter gives its place in the alphabet, so Ctrl+M is 13, the same press as
  // Return. Keypad keys without Num Lock act as arrows and Delete. F12 stands here only with
  // Shift, since alone it opens the menu.
  const Case cases[] = {
      {Keysym(SDLK_RETURN), {13, 0}},
      {Keysym(SDLK_KP_ENTER), {13, 0}},
      {Keysym(SDLK_ESCAPE), {27, 0}},
      {Keysym(SDLK_BACKSPACE), {8, 0}},
      {Keysym(SDLK_TAB), {9, 0}},
      {Keysym(SDLK_TAB, KMOD_LSHIFT), {0, 15}},
      {Keysym(SDLK_UP), {0, 72}},
      {Keysym(SDLK_DOWN), {0, 80}},
      {Keysym(SDLK_LEFT), {0, 75}},
      {Keysym(SDLK_RIGHT), {0, 77}},
      {Keysym(SDLK_LEFT, KMOD_LCTRL), {0, 115}},
      {Keysym(SDLK_RIGHT, KMOD_RCTRL), {0, 116}},
      {Keysym(SDLK_HOME), {0, 71}},
      {Keysym(SDLK_END, KMOD_LCTRL), {0, 117}},
      {Keysym(SDLK_PAGEUP), {0, 73}},
      {Keysym(SDLK_PAGEUP, KMOD_LCTRL), {0, 132}},
      {Keysym(SDLK_PAGEDOWN, KMOD_LCTRL), {0, 118}},
      {Keysym(SDLK_HOME, KMOD_LCTRL), {0, 119}},
      {Keysym(SDLK_INSERT), {0, 82}},
      {Keysym(SDLK_DELETE), {0, 83}},
      {Keysym(SDLK_F1), {0, 59}},
      {Keysym(SDLK_F10), {0, 68}},
      {Keysym(SDLK_F12, KMOD_LSHIFT), {0, 136}},
      {Keysym(SDLK_F1, KMOD_LSHIFT), {0, 84}},
      {Keysym(SDLK_F10, KMOD_LCTRL), {0, 103}},
      {Keysym(SDLK_F3, KMOD_LALT), {0, 106}},
      // Alt with a letter or digit: the scan code of the key's place, whatever the layout.
      {Keysym(SDLK_d, KMOD_LALT, SDL_SCANCODE_D), {0, 32}},
      {Keysym(SDLK_a, KMOD_LALT, SDL_SCANCODE_Q), {0, 16}},  // a French keyboard's A
      {Keysym(SDLK_m, KMOD_LALT, SDL_SCANCODE_M), {0, 50}},
      {Keysym(SDLK_1, KMOD_LALT, SDL_SCANCODE_1), {0, 120}},
      {Keysym(SDLK_0, KMOD_LALT, SDL_SCANCODE_0), {0, 129}},
      {Keysym(SDLK_EQUALS, KMOD_LALT, SDL_SCANCODE_EQUALS), {0, 131}},
      {Keysym(SDLK_a, KMOD_LCTRL), {1, 0}},
      {Keysym(SDLK_m, KMOD_LCTRL), {13, 0}},
      {Keysym(SDLK_z, KMOD_RCTRL), {26, 0}},
      {Keysym(SDLK_KP_8), {0, 72}},
      {Keysym(SDLK_KP_PERIOD), {0, 83}},
  };
  for (const Case& c : cases) {
    // False says that this is a first press and not the repeat of a held key.
    const KeyAction action = MapKeyDown(c.keysym, false);
    EXPECT_EQ(action.kind, KeyAction::Kind::Key) << SDL_GetKeyName(c.keysym.sym);
    EXPECT_EQ(action.key, c.key) << SDL_GetKeyName(c.keysym.sym) << " mod " << c.keysym.mod;
  }
}

TEST(KeyMapping, TextKeysWaitForTheirTextAndModifiersGiveNothing) {
  using Kind = KeyAction::Kind;
  // Modifiers decide the kind: keypad 8 is text with Num Lock but Up without it, and right Alt
  // types where left Alt would give a scan code.
  const std::pair<SDL_Keysym, Kind> cases[] = {
      {Keysym(SDLK_a), Kind::Text},
      {Keysym(SDLK_a, KMOD_LSHIFT), Kind::Text},
      {Keysym(SDLK_SPACE), Kind::Text},
      {Keysym(SDLK_SEMICOLON), Kind::Text},
      {Keysym(SDLK_KP_8, KMOD_NUM), Kind::Text},
      {Keysym(SDLK_q, KMOD_RALT), Kind::Text},  // AltGr types a character
      {Keysym(SDLK_LSHIFT), Kind::None},
      {Keysym(SDLK_RCTRL), Kind::None},
      {Keysym(SDLK_LALT), Kind::None},
      {Keysym(SDLK_CAPSLOCK), Kind::None},
      {Keysym(SDLK_KP_5), Kind::None},
      {Keysym(SDLK_F11), Kind::ToggleFullscreen},
      {Keysym(SDLK_RETURN, KMOD_LALT), Kind::ToggleFullscreen},
      {Keysym(SDLK_PRINTSCREEN), Kind::Screenshot},
      {Keysym(SDLK_F12), Kind::Menu},
  };
  for (const auto& [keysym, kind] : cases) {
    EXPECT_EQ(MapKeyDown(keysym, false).kind, kind) << SDL_GetKeyName(keysym.sym);
  }
  // Held window keys do not toggle again and again.
  EXPECT_EQ(MapKeyDown(Keysym(SDLK_F11), true).kind, Kind::None);
  EXPECT_EQ(MapKeyDown(Keysym(SDLK_RETURN, KMOD_LALT), true).kind, Kind::None);
  EXPECT_EQ(MapKeyDown(Keysym(SDLK_F12), true).kind, Kind::None);
  // Repeats are refused for the window's keys, not for all keys.
  EXPECT_EQ(MapKeyDown(Keysym(SDLK_RIGHT), true).kind, Kind::Key);  // arrows repeat
}

// Each character gives one press, not each byte: C3 A9 is the single code 130. A character that
// code page 437 lacks is dropped without a substitute. In the last case the cut-off E2 82 must not
// swallow the b after it; the literal is split there because \x82b would be read as one escape.
TEST(KeyMapping, TypedTextBecomesCodePage437) {
  EXPECT_EQ(MapText("Y"), (std::vector<KeyPress>{{'Y', 0}}));
  EXPECT_EQ(MapText("\xC3\xA9\xC3\x84"), (std::vector<KeyPress>{{130, 0}, {142, 0}}));  // é Ä
  EXPECT_EQ(MapText("\xE2\x82\xAC"), std::vector<KeyPress>{});                          // €
  EXPECT_EQ(MapText("\xCF\x80"), (std::vector<KeyPress>{{227, 0}}));                    // π
  // Bytes that are not UTF-8 type nothing: the overlong C0 B5 is not a 5.
  EXPECT_EQ(MapText("a\xC0\xB5\xE2\x82"
                    "b"),
            (std::vector<KeyPress>{{'a', 0}, {'b', 0}}));
}

}  // namespace
}  // namespace moonbarr
