/*
 * Turns key events into what a PC keyboard would give: a character code, or a zero code with a
 * scan number for keys that have no character. MapKeyDown tries its cases one after the other and
 * the first that fits decides, so their order matters. A printable key yields only a marker for
 * text, and MapText turns the text itself into codes.
 */
#include "hosting/key_mapping.h"

#include "machine/font.h"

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

// The PC's scan codes of the letters, by their place on the keyboard.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Cursor and editing keys: plain and with Ctrl (0: none), and their keypad keys, which
// are cursor keys while Num Lock is off.
struct Navigation {
  Key main;
  Key keypad;
  int plain;
  int ctrl;
};
constexpr Navigation kNavigation[] = {
    {Key::kUp, Key::kKeypad8, 72, 0},       {Key::kDown, Key::kKeypad2, 80, 0},
    {Key::kLeft, Key::kKeypad4, 75, 115},   {Key::kRight, Key::kKeypad6, 77, 116},
    {Key::kHome, Key::kKeypad7, 71, 119},   {Key::kEnd, Key::kKeypad1, 79, 117},
    {Key::kPageUp, Key::kKeypad9, 73, 132}, {Key::kPageDown, Key::kKeypad3, 81, 118},
    {Key::kInsert, Key::kKeypad0, 82, 0},   {Key::kDelete, Key::kKeypadPeriod, 83, 0},
};

// index is 0 for F1. F1 to F10 run on from a base, so F3 gives 59 + 2 = 61, and 84 + 2 = 86 with
// Shift; F12 has numbers of its own. Alt wins over Ctrl, and Ctrl over Shift. F11 does not get
// here, as MapKeyDown takes it earlier.
KeyAction FunctionKey(int index, const KeyDown& down) {
  if (index == 11) return Extended(down.alt ? 140 : down.ctrl ? 138 : down.shift ? 136 : 134);
  return Extended((down.alt ? 104 : down.ctrl ? 94 : down.shift ? 84 : 59) + index);
}

bool Between(Key key, Key first, Key last) {
  return key >= first && key <= last;
}

}  // namespace

KeyAction MapKeyDown(const KeyDown& down) {
  const Key key = down.key;
  const bool enter = key == Key::kEnter || key == Key::kKeypadEnter;
  // Comes before the plain Enter, or Alt+Enter would type code 13. Repeats are dropped, or a held
  // key would switch the screen back and forth.
  if (key == Key::kF11 || (enter && down.alt)) {
    return down.repeat ? kNone : KeyAction{KeyAction::Kind::ToggleFullscreen, {}};
  }
  if (key == Key::kPrintScreen) {
    return down.repeat ? kNone : KeyAction{KeyAction::Kind::Screenshot, {}};
  }
  if (enter) return Typed(13);
  if (key == Key::kEscape) return Typed(27);
  if (key == Key::kBackspace) return Typed(8);
  if (key == Key::kTab) return down.shift ? Extended(15) : Typed(9);
  if (Between(key, Key::kF1, Key::kF12)) {
    return FunctionKey(static_cast<int>(key) - static_cast<int>(Key::kF1), down);
  }
  for (const Navigation& navigation : kNavigation) {
    // With Num Lock on, a keypad key passes through this loop and can become text below. A key
    // without a Ctrl number keeps its plain one.
    if (key == navigation.main || (key == navigation.keypad && !down.numLock)) {
      return Extended(down.ctrl && navigation.ctrl != 0 ? navigation.ctrl : navigation.plain);
    }
  }
  // Without this line the middle key would count as text while Num Lock is off.
  if (key == Key::kKeypad5 && !down.numLock) return kNone;
  if (down.alt && down.place >= 'a' && down.place <= 'z') {
    return Extended(kLetterScan[down.place - 'a']);
  }
  // The digit row runs on from 1 at 120 to 9 at 128, and then 0 at 129.
  if (down.alt && down.place >= '1' && down.place <= '9') return Extended(120 + down.place - '1');
  if (down.alt && down.place == '0') return Extended(129);
  if (down.alt && down.place == '-') return Extended(130);
  if (down.alt && down.place == '=') return Extended(131);
  // Control codes count the letters from 1: Ctrl+C gives 3. Alt was tested before, so it wins when
  // both are held.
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
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead byte keeps its low bits, fewer the longer the character. For the bytes C3 A9 the
    // length is 2 and the mask 0x1F, which leaves 3; the next byte adds 0x29, so 3 * 64 + 41 =
    // 233.
    char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    const int code = ch < 128 ? static_cast<int>(ch) : CodeFromUnicode(ch);
    // A code of 0 must not pass, as it would read as a key with a scan number.
    if (code > 0) keys.push_back({static_cast<std::uint8_t>(code), 0});
  }
  return keys;
}

}  // namespace moonbarr
