#include "key_mapping.h"

#include "machine/font.h"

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

// The PC's scan codes of the letters, by their place on the keyboard (SDL_SCANCODE_A..Z).
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Cursor and editing keys: plain and with Ctrl (0: none).
struct Navigation {
  SDL_Keycode main;
  SDL_Keycode keypad;
  int plain;
  int ctrl;
};
constexpr Navigation kNavigation[] = {
    {SDLK_UP, SDLK_KP_8, 72, 0},       {SDLK_DOWN, SDLK_KP_2, 80, 0},
    {SDLK_LEFT, SDLK_KP_4, 75, 115},   {SDLK_RIGHT, SDLK_KP_6, 77, 116},
    {SDLK_HOME, SDLK_KP_7, 71, 119},   {SDLK_END, SDLK_KP_1, 79, 117},
    {SDLK_PAGEUP, SDLK_KP_9, 73, 132}, {SDLK_PAGEDOWN, SDLK_KP_3, 81, 118},
    {SDLK_INSERT, SDLK_KP_0, 82, 0},   {SDLK_DELETE, SDLK_KP_PERIOD, 83, 0},
};

KeyAction FunctionKey(int index, bool shift, bool ctrl, bool alt) {
  if (index == 11) return Extended(alt ? 140 : ctrl ? 138 : shift ? 136 : 134);  // F12
  return Extended((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + index);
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
  if (enter) return Key(13);
  if (sym == SDLK_ESCAPE) return Key(27);
  if (sym == SDLK_BACKSPACE) return Key(8);
  if (sym == SDLK_TAB) return shift ? Extended(15) : Key(9);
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
    return Extended(kLetterScan[scan - SDL_SCANCODE_A]);
  }
  if (alt && scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) {
    return Extended(120 + (scan - SDL_SCANCODE_1));
  }
  if (alt && scan == SDL_SCANCODE_MINUS) return Extended(130);
  if (alt && scan == SDL_SCANCODE_EQUALS) return Extended(131);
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
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    const int code = ch < 128 ? static_cast<int>(ch) : CodeFromUnicode(ch);
    if (code > 0) keys.push_back({static_cast<std::uint8_t>(code), 0});
  }
  return keys;
}

}  // namespace moonbarr
