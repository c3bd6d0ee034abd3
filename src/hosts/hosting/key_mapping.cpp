#include "hosting/key_mapping.h"

#include "machine/font.h"
#include "machine/key_codes.h"
#include "machine/utf8.h"

namespace moonbarr {

namespace {

KeyAction Typed(std::uint8_t code) {
  return {KeyAction::Kind::Key, {code, 0}};
}
KeyAction Extended(int scan) {
  return {KeyAction::Kind::Key, {0, static_cast<std::uint8_t>(scan)}};
}
constexpr KeyAction kNone{};
constexpr KeyAction kText{KeyAction::Kind::Text, {}};

// Cursor and editing keys: plain and with Ctrl (0: none), and their keypad keys, which
// are cursor keys while Num Lock is off.
struct Navigation {
  Key main;
  Key keypad;
  int plain;
  int ctrl;
};
constexpr Navigation kNavigation[] = {
    {Key::kUp, Key::kKeypad8, kScanUp, 0},
    {Key::kDown, Key::kKeypad2, kScanDown, 0},
    {Key::kLeft, Key::kKeypad4, kScanLeft, kScanCtrlLeft},
    {Key::kRight, Key::kKeypad6, kScanRight, kScanCtrlRight},
    {Key::kHome, Key::kKeypad7, kScanHome, kScanCtrlHome},
    {Key::kEnd, Key::kKeypad1, kScanEnd, kScanCtrlEnd},
    {Key::kPageUp, Key::kKeypad9, kScanPgUp, kScanCtrlPgUp},
    {Key::kPageDown, Key::kKeypad3, kScanPgDn, kScanCtrlPgDn},
    {Key::kInsert, Key::kKeypad0, kScanIns, 0},
    {Key::kDelete, Key::kKeypadPeriod, kScanDel, 0},
};

KeyAction FunctionKey(int index, const KeyDown& down) {
  if (index == 11) {
    return Extended(down.alt     ? kScanAltF12
                    : down.ctrl  ? kScanCtrlF12
                    : down.shift ? kScanShiftF12
                                 : kScanF12);
  }
  return Extended((down.alt     ? kScanAltF1
                   : down.ctrl  ? kScanCtrlF1
                   : down.shift ? kScanShiftF1
                                : kScanF1) +
                  index);
}

bool Between(Key key, Key first, Key last) {
  return key >= first && key <= last;
}

}  // namespace

KeyAction MapKeyDown(const KeyDown& down) {
  const Key key = down.key;
  const bool enter = key == Key::kEnter || key == Key::kKeypadEnter;
  if (key == Key::kF11 || (enter && down.alt)) {
    return down.repeat ? kNone : KeyAction{KeyAction::Kind::ToggleFullscreen, {}};
  }
  if (key == Key::kPrintScreen) {
    return down.repeat ? kNone : KeyAction{KeyAction::Kind::Screenshot, {}};
  }
  // F12 alone opens and closes the pause menu; with Shift, Ctrl or Alt it is the PC's key.
  if (key == Key::kF12 && !down.shift && !down.ctrl && !down.alt) {
    return down.repeat ? kNone : KeyAction{KeyAction::Kind::Menu, {}};
  }
  if (enter) return Typed(kCodeEnter);
  if (key == Key::kEscape) return Typed(kCodeEsc);
  if (key == Key::kBackspace) return Typed(kCodeBackspace);
  if (key == Key::kTab) return down.shift ? Extended(kScanShiftTab) : Typed(kCodeTab);
  if (Between(key, Key::kF1, Key::kF12)) {
    return FunctionKey(static_cast<int>(key) - static_cast<int>(Key::kF1), down);
  }
  for (const Navigation& navigation : kNavigation) {
    if (key == navigation.main || (key == navigation.keypad && !down.numLock)) {
      return Extended(down.ctrl && navigation.ctrl != 0 ? navigation.ctrl : navigation.plain);
    }
  }
  if (key == Key::kKeypad5 && !down.numLock) return kNone;
  if (down.alt && down.place >= 'a' && down.place <= 'z') {
    return Extended(kScanLetters[static_cast<std::size_t>(down.place - 'a')]);
  }
  // Alt+1..Alt+9, then Alt+0.
  if (down.alt && down.place >= '1' && down.place <= '9')
    return Extended(kScanAlt1 + down.place - '1');
  if (down.alt && down.place == '0') return Extended(kScanAlt1 + 9);
  if (down.alt && down.place == '-') return Extended(kScanAltMinus);
  if (down.alt && down.place == '=') return Extended(kScanAltEquals);
  if (down.ctrl && down.character >= 'a' && down.character <= 'z') {
    return Typed(static_cast<std::uint8_t>(down.character - 'a' + 1));
  }
  // Printable keys arrive as text, in the keyboard's layout and with Shift applied; so do
  // the keypad's with Num Lock on. Modifiers and locks alone give the PC nothing.
  if (Between(key, Key::kKeypad0, Key::kKeypadOperator)) return kText;
  return down.character >= U' ' ? kText : kNone;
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

std::optional<MenuKey> MapMenuKey(const KeyDown& down) {
  // The keypad's arrows move in the menu whether Num Lock is on or not.
  switch (down.key) {
    case Key::kUp:
    case Key::kKeypad8:
      return MenuKey::kUp;
    case Key::kDown:
    case Key::kKeypad2:
      return MenuKey::kDown;
    case Key::kLeft:
    case Key::kKeypad4:
      return MenuKey::kLeft;
    case Key::kRight:
    case Key::kKeypad6:
      return MenuKey::kRight;
    case Key::kEnter:
    case Key::kKeypadEnter:
      // Alt+Enter stays fullscreen's.
      if (down.alt) return std::nullopt;
      return MenuKey::kChoose;
    case Key::kEscape:
    case Key::kBackspace:
      return MenuKey::kBack;
    default:
      return down.character == U' ' ? std::optional(MenuKey::kChoose) : std::nullopt;
  }
}

}  // namespace moonbarr
