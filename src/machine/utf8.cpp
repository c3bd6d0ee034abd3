/*
 * Decodes UTF-8 strictly, one character at a time, and builds validation and quoting for messages
 * on that decoder. NextCharacter moves the position on even when it fails, which is what lets the
 * loops in the other functions end.
 */
#include "machine/utf8.h"

#include "machine/forbidden.h"

namespace moonbarr {

// The position must be inside the text. A malformed sequence consumes one byte only, so decoding
// resumes at the next byte.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  char32_t ch = lead;
  char32_t least = 0;  // the smallest character of this length: anything below is overlong
  if (lead < 0x80) {
    ++at;
    return ch;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    least = 0x10000;
  } else {
    ++at;
    return std::nullopt;
  }
  if (text.size() - at < length) {
    ++at;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return std::nullopt;
    }
    // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233.
    ch = (ch << 6) | (byte(at + i) & 0x3F);
  }
  // The upper bound and the surrogate range are not ruled out by the lead byte alone.
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++at;
    return std::nullopt;
  }
  at += length;
  return ch;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!NextCharacter(text, at)) return false;
  }
  return true;
}

bool IsControlCharacter(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

std::string Quoted(std::string_view text, std::size_t shownBytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "'";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const auto ch = NextCharacter(text, at);
    // The test uses the end of the character, so the cut never falls inside one.
    if (at > shownBytes) {
      quoted += "...";
      break;
    }
    if (ch && !IsControlCharacter(*ch)) {
      if (*ch == '\'' || *ch == '\\') quoted += '\\';
      quoted.append(text.substr(start, at - start));
    } else if (ch == U'\n') {
      quoted += "\\n";
    } else if (ch == U'\t') {
      quoted += "\\t";
    } else if (ch == U'\r') {
      quoted += "\\r";
    } else {
      // Invalid bytes and the remaining control characters are written as hexadecimal, byte by
      // byte.
      for (std::size_t i = start; i < at; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        quoted += "\\x";
        quoted += kHex[byte >> 4];
        quoted += kHex[byte & 15];
      }
    }
  }
  return quoted + "'";
}

}  // namespace moonbarr
