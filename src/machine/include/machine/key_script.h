// Key scripts: key presses written as words, for --keys and replay files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace moonbarr {

// Tokens separated by white space: named keys (enter space esc up down left right f1..f10
// tab backspace home end pgup pgdn ins del, alt+LETTER), any single character as typed,
// code:N and scan:N; each may end in *N to repeat it. On a malformed token, returns
// nothing and names the token in error.
std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view script, std::string& error);

// The token that stands for a key press; ParseKeyScript reads it back as the same key.
std::string KeyName(KeyPress key);

// The character of a text that is exactly one character in UTF-8; -1 for any other text.
char32_t SingleCharacter(std::string_view text);

}  // namespace moonbarr
