/*
 * Describes an SDL key-down in the terms of the hosts' shared mapping, then lets that mapping
 * decide what it means for the game or the pause menu. A key is described three ways at once: by
 * name, by its place on the keyboard and by the character it types.
 */
#include "key_mapping.h"

namespace moonbarr {

namespace {

struct Named {
  SDL_Keycode sym;
  Key key;
};
// Searched only after the two ranges in NamedKey have failed. The four keypad operators share one
// Key, so only their character tells them apart.
constexpr Named kNamed[] = {
    {SDLK_RETURN, Key::kEnter},
    {SDLK_KP_ENTER, Key::kKeypadEnter},
    {SDLK_ESCAPE, Key::kEscape},
    {SDLK_BACKSPACE, Key::kBackspace},
    {SDLK_TAB, Key::kTab},
    {SDLK_PRINTSCREEN, Key::kPrintScreen},
    {SDLK_F11, Key::kF11},
    {SDLK_F12, Key::kF12},
    {SDLK_UP, Key::kUp},
    {SDLK_DOWN, Key::kDown},
    {SDLK_LEFT, Key::kLeft},
    {SDLK_RIGHT, Key::kRight},
    {SDLK_HOME, Key::kHome},
    {SDLK_END, Key::kEnd},
    {SDLK_PAGEUP, Key::kPageUp},
    {SDLK_PAGEDOWN, Key::kPageDown},
    {SDLK_INSERT, Key::kInsert},
    {SDLK_DELETE, Key::kDelete},
    {SDLK_KP_0, Key::kKeypad0},
    {SDLK_KP_PERIOD, Key::kKeypadPeriod},
    {SDLK_KP_DIVIDE, Key::kKeypadOperator},
    {SDLK_KP_MULTIPLY, Key::kKeypadOperator},
    {SDLK_KP_MINUS, Key::kKeypadOperator},
    {SDLK_KP_PLUS, Key::kKeypadOperator},
};

Key NamedKey(SDL_Keycode sym) {
  // F1..F10 and the keypad's 1..9 follow each other in SDL's numbering as in ours.
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    // SDLK_F3 lies 2 past SDLK_F1, so it gives the Key 2 past kF1; both numberings must stay
    // unbroken over the range.
    return static_cast<Key>(static_cast<int>(Key::kF1) + static_cast<int>(sym - SDLK_F1));
  }
  // SDL numbers the keypad's 0 after its 9, so 0 is found through the table instead.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    return static_cast<Key>(static_cast<int>(Key::kKeypad1) + static_cast<int>(sym - SDLK_KP_1));
  }
  for (const Named& named : kNamed) {
    if (named.sym == sym) return named.key;
  }
  return Key::kOther;
}

// Scan codes name positions, not letters: the key right of Tab gives 'q' even on a layout where it
// types 'a'. 0 means the key has no place here.
char Place(SDL_Scancode scan) {
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z)
    return static_cast<char>('a' + scan - SDL_SCANCODE_A);
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9)
    return static_cast<char>('1' + scan - SDL_SCANCODE_1);
  // SDL's scan code for 0 follows the one for 9, so it cannot join the range above.
  if (scan == SDL_SCANCODE_0) return '0';
  if (scan == SDL_SCANCODE_MINUS) return '-';
  if (scan == SDL_SCANCODE_EQUALS) return '=';
  return 0;
}

}  // namespace

KeyDown DescribeKeyDown(const SDL_Keysym& keysym, bool repeat) {
  KeyDown down;
  down.key = NamedKey(keysym.sym);
  down.place = Place(keysym.scancode);
  // A key that types has its unshifted character as its key code.
  const bool types = !(keysym.sym & SDLK_SCANCODE_MASK) && keysym.sym >= SDLK_SPACE;
  // Arrows and function keys carry the mask bit, and Enter, Escape, Tab and Backspace lie below
  // the space, so their character is 0.
  down.character = types ? static_cast<char32_t>(keysym.sym) : 0;
  down.shift = keysym.mod & KMOD_SHIFT;
  down.ctrl = keysym.mod & KMOD_CTRL;
  // Left Alt only: on many layouts the right one is AltGr, which is used to type characters.
  down.alt = keysym.mod & KMOD_LALT;
  down.numLock = keysym.mod & KMOD_NUM;
  down.repeat = repeat;
  return down;
}

KeyAction MapKeyDown(const SDL_Keysym& keysym, bool repeat) {
  // Picks the shared overload that takes a KeyDown, so this is no recursion.
  return MapKeyDown(DescribeKeyDown(keysym, repeat));
}

std::optional<MenuKey> MapMenuKey(const SDL_Keysym& keysym) {
  // Repeat is passed as false, so a held key reads like a fresh press to the menu's mapping.
  return MapMenuKey(DescribeKeyDown(keysym, false));
}

}  // namespace moonbarr
