/*
 * Translates a browser's key-down event into the terms of the shared key mapping, for play and for
 * the open pause menu. Both entry points first build the same description: event.code, the
 * physical key, gives the named key and the place, while event.key, the layout's reading of it,
 * gives the character. The mapping then decides, and for typed text event.key is read a second
 * time.
 */
#include "web/browser_keys.h"

#include <string_view>

#include "machine/utf8.h"

namespace moonbarr {

namespace {

struct Named {
  std::string_view code;
  Key key;
};
constexpr Named kNamed[] = {
    {"Enter", Key::kEnter},
    {"NumpadEnter", Key::kKeypadEnter},
    {"Escape", Key::kEscape},
    {"Backspace", Key::kBackspace},
    {"Tab", Key::kTab},
    {"PrintScreen", Key::kPrintScreen},
    {"ArrowUp", Key::kUp},
    {"ArrowDown", Key::kDown},
    {"ArrowLeft", Key::kLeft},
    {"ArrowRight", Key::kRight},
    {"Home", Key::kHome},
    {"End", Key::kEnd},
    {"PageUp", Key::kPageUp},
    {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert},
    {"Delete", Key::kDelete},
    {"NumpadDecimal", Key::kKeypadPeriod},
    {"NumpadDivide", Key::kKeypadOperator},
    {"NumpadMultiply", Key::kKeypadOperator},
    {"NumpadSubtract", Key::kKeypadOperator},
    {"NumpadAdd", Key::kKeypadOperator},
};

// "F1".."F12", "Numpad0".."Numpad9": the number after the prefix, or -1.
int Numbered(std::string_view code, std::string_view prefix) {
  // At most two characters may follow the prefix, so "F12" gives 12 while "NumpadAdd" and a bare
  // "F" give -1.
  if (!code.starts_with(prefix) || code.size() == prefix.size() ||
      code.size() > prefix.size() + 2) {
    return -1;
  }
  int number = 0;
  for (const char c : code.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

Key NamedKey(std::string_view code) {
  // Relies on kF1 to kF12 being consecutive: "F5" becomes kF1 + 4. "F13" passes this test by and
  // ends as kOther.
  if (const int f = Numbered(code, "F"); f >= 1 && f <= 12) {
    return static_cast<Key>(static_cast<int>(Key::kF1) + f - 1);
  }
  if (const int digit = Numbered(code, "Numpad"); digit >= 0 && digit <= 9) {
    return static_cast<Key>(static_cast<int>(Key::kKeypad0) + digit);
  }
  for (const Named& named : kNamed) {
    if (named.code == code) return named.key;
  }
  return Key::kOther;
}

char Place(std::string_view code) {
  // The size is checked first, so code[3] exists when it is read; "KeyQ" gives 'q'.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  return 0;
}

// What the key types, when it types one character: the names of the other keys ("Shift",
// "Dead", "ArrowUp") are longer. A letter counts as typed without Shift.
char32_t Character(std::string_view key) {
  std::size_t at = 0;
  if (key.empty()) return 0;
  const auto single = NextCharacter(key, at);
  // The one character must use up the whole key: "Shift" decodes 'S' but leaves at at 1 of 5
  // bytes, so it gives 0, while "é" takes both its bytes and counts.
  if (!single || at != key.size()) return 0;
  return *single >= U'A' && *single <= U'Z' ? *single - U'A' + U'a' : *single;
}

}  // namespace

KeyDown DescribeBrowserKey(const BrowserKey& event) {
  KeyDown down;
  down.key = NamedKey(event.code);
  down.place = Place(event.code);
  down.character = Character(event.key);
  down.shift = event.shift;
  // AltGr reaches the page as Ctrl and Alt together on some systems; it types characters.
  down.ctrl = event.ctrl && !event.altGraph;
  down.alt = event.alt && !event.altGraph;
  down.numLock = event.numLock;
  down.repeat = event.repeat;
  return down;
}

BrowserKeyAction MapBrowserKey(const BrowserKey& event) {
  const KeyAction action = MapKeyDown(DescribeBrowserKey(event));
  switch (action.kind) {
    case KeyAction::Kind::Key:
      return {KeyAction::Kind::Key, {action.key}};
    case KeyAction::Kind::Text: {
      std::vector<KeyPress> typed = MapText(event.key);
      // Text that yields no key press becomes the default action, kind None, not a Key action with
      // an empty list.
      if (typed.empty()) return {};
      return {KeyAction::Kind::Key, std::move(typed)};
    }
    default:
      return {action.kind, {}};
  }
}

std::optional<MenuKey> MapBrowserMenuKey(const BrowserKey& event) {
  return MapMenuKey(DescribeBrowserKey(event));
}

}  // namespace moonbarr
