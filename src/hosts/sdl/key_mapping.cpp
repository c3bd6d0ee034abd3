#include "key_mapping.h"

#include "machine/font.h"
#include "machine/key_codes.h"
#include "machine/utf8.h"

namespace moonbarr {

namespace {

KeyAction Key(std::uint8_t code) {
  return {KeyAction::Kind::Key, {code, 0}};
}
KeyAction Extended(int scan) {
  return {KeyAction::Kind::Key, {0, static_cast<std::uint8_t>(scan)}};
}
constexpr KeyAction kNone{};
constexpr KeyAction kText{KeyAction::Kind::Text, {}};

// Cursor and editing keys: plain and with Ctrl (0: none).
struct Navigation {
  SDL_Keycode main;
  SDL_Keycode keypad;
  int plain;
  int ctrl;
};
constexpr Navigation kNavigation[] = {
    {SDLK_UP, SDLK_KP_8, kScanUp, 0},
    {SDLK_DOWN, SDLK_KP_2, kScanDown, 0},
    {SDLK_LEFT, SDLK_KP_4, kScanLeft, kScanCtrlLeft},
    {SDLK_RIGHT, SDLK_KP_6, kScanRight, kScanCtrlRight},
    {SDLK_HOME, SDLK_KP_7, kScanHome, kScanCtrlHome},
    {SDLK_END, SDLK_KP_1, kScanEnd, kScanCtrlEnd},
    {SDLK_PAGEUP, SDLK_KP_9, kScanPgUp, kScanCtrlPgUp},
    {SDLK_PAGEDOWN, SDLK_KP_3, kScanPgDn, kScanCtrlPgDn},
    {SDLK_INSERT, SDLK_KP_0, kScanIns, 0},
    {SDLK_DELETE, SDLK_KP_PERIOD, kScanDel, 0},
};

KeyAction FunctionKey(int index, bool shift, bool ctrl, bool alt) {
  if (index == 11) {
    return Extended(alt ? kScanAltF12 : ctrl ? kScanCtrlF12 : shift ? kScanShiftF12 : kScanF12);
  }
  return Extended((alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : shift ? kScanShiftF1 : kScanF1) + index);
}

}  // namespace

KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat) {
  const SDL_Keycode sym = keysym.sym;
  const SDL_Scancode scan = keysym.scancode;
  const bool shift = keysym.mod & KMOD_SHIFT;
  const bool ctrl = keysym.mod & KMOD_CTRL;
  const bool alt = keysym.mod & KMOD_LALT;
  const bool numLock = keysym.mod & KMOD_NUM;

  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (sym == SDLK_F11 || (enter && alt)) {
    return repeat ? kNone : KeyAction{KeyAction::Kind::ToggleFullscreen, {}};
  }
  if (sym == SDLK_PRINTSCREEN) return repeat ? kNone : KeyAction{KeyAction::Kind::Screenshot, {}};
  if (enter) return Key(kCodeEnter);
  if (sym == SDLK_ESCAPE) return Key(kCodeEsc);
  if (sym == SDLK_BACKSPACE) return Key(kCodeBackspace);
  if (sym == SDLK_TAB) return shift ? Extended(kScanShiftTab) : Key(kCodeTab);
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    return FunctionKey(static_cast<int>(sym - SDLK_F1), shift, ctrl, alt);
  }
  if (sym == SDLK_F12) return FunctionKey(11, shift, ctrl, alt);
  for (const Navigation& key : kNavigation) {
    if (sym == key.main || (sym == key.keypad && !numLock)) {
      return Extended(ctrl && key.ctrl != 0 ? key.ctrl : key.plain);
    }
  }
  if (sym == SDLK_KP_5 && !numLock) return kNone;
  if (alt && scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) {
    return Extended(kScanLetters[scan - SDL_SCANCODE_A]);
  }
  if (alt && scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) {
    return Extended(kScanAlt1 + (scan - SDL_SCANCODE_1));
  }
  if (alt && scan == SDL_SCANCODE_MINUS) return Extended(kScanAltMinus);
  if (alt && scan == SDL_SCANCODE_EQUALS) return Extended(kScanAltEquals);
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z)
    return Key(static_cast<std::uint8_t>(sym - SDLK_a + 1));
  // Printable keys arrive as text, in the keyboard's layout and with Shift applied; so do
  // the keypad's with Num Lock on. Modifiers and locks alone give the PC nothing.
  if (sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD) return kText;
  if ((sym & SDLK_SCANCODE_MASK) || sym < SDLK_SPACE) return kNone;
  return kText;
}

std::vector<KeyPress> MapText(const std::string& utf8) {
  std::vector<KeyPress> keys;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto ch = NextCharacter(utf8, at);
    if (!ch) continue;
    const int code = *ch < 128 ? static_cast<int>(*ch) : CodeFromUnicode(*ch);
    if (code > 0) keys.push_back({static_cast<std::uint8_t>(code), 0});
  }
  return keys;
}

}  // namespace moonbarr
