// UTF-8 text as users and window systems give it: a strict decoder, and the quoting of a
// user's text for an error line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

// The character that starts at byte `at` of text, which then moves past it. Where the
// bytes are not a character (an overlong form such as C0 B5, a surrogate, a value beyond
// U+10FFFF, a stray continuation byte, a truncated sequence) returns nothing and moves one
// byte on. `at` must be within text.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at);

bool IsValidUtf8(std::string_view text);

// C0 and C1 control characters and DEL.
bool IsControlCharacter(char32_t ch);

// How much of a text an error line shows: a whole path, and the beginning of a piece of a
// script or a file, enough to recognise it.
inline constexpr std::size_t kQuotedWhole = 4096;
inline constexpr std::size_t kQuotedPiece = 40;

// The text in single quotes for an error line: control characters, invalid UTF-8, quotes and
// backslashes are escaped (\n, \t, \r, \', \\, \xNN for the other bytes), so whatever a user
// gives prints as one harmless line; beyond shownBytes it is cut before a whole character and
// ends in "...".
std::string Quoted(std::string_view text, std::size_t shownBytes = kQuotedWhole);

}  // namespace moonbarr
