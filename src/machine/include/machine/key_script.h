// Key scripts: key presses written as words, for --keys and replay files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace moonbarr {

// The most keys one run may be given, so that a script of repeats cannot take the memory
// of the machine: far more than ten games can take.
inline constexpr std::size_t kMaxScriptKeys = 1'000'000;

// Tokens separated by white space: named keys (enter space esc up down left right f1..f10
// tab backspace home end pgup pgdn ins del, alt+LETTER), any single character as typed,
// code:N and scan:N; each may end in *N to repeat it. On a malformed token, or more keys
// than maxKeys (what is left of a run's kMaxScriptKeys), returns nothing and says why in
// error, in one short line.
std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view script, std::string& error,
                                                    std::size_t maxKeys = kMaxScriptKeys);

// The token that stands for a key press; ParseKeyScript reads it back as the same key.
std::string KeyName(KeyPress key);

}  // namespace moonbarr
