/*
 * Turns key scripts into key presses and names key presses as tokens. ParseKeyScript splits the
 * text at white space, takes a repeat count off each token, has ParseKey resolve what is left, and
 * appends the key that many times; the first bad token ends the parse with a message and no keys.
 * KeyName goes the other way, and both directions search the same name table.
 */
#include "machine/key_script.h"

#include <array>
#include <cctype>

#include "machine/font.h"
#include "machine/key_codes.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

struct NamedKey {
  const char* name;
  KeyPress key;
};

// Names must be in lower case, because ParseKey lowers the token before comparing.
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"enter", {kCodeEnter, 0}},
    {"space", {kCodeSpace, 0}},
    {"esc", {kCodeEsc, 0}},
    {"tab", {kCodeTab, 0}},
    {"backspace", {kCodeBackspace, 0}},
    {"up", {0, kScanUp}},
    {"down", {0, kScanDown}},
    {"left", {0, kScanLeft}},
    {"right", {0, kScanRight}},
    {"home", {0, kScanHome}},
    {"end", {0, kScanEnd}},
    {"pgup", {0, kScanPgUp}},
    {"pgdn", {0, kScanPgDn}},
    {"ins", {0, kScanIns}},
    {"del", {0, kScanDel}},
    {"f1", {0, kScanF1}},
    {"f2", {0, kScanF1 + 1}},
    {"f3", {0, kScanF1 + 2}},
    {"f4", {0, kScanF1 + 3}},
    {"f5", {0, kScanF1 + 4}},
    {"f6", {0, kScanF1 + 5}},
    {"f7", {0, kScanF1 + 6}},
    {"f8", {0, kScanF1 + 7}},
    {"f9", {0, kScanF1 + 8}},
    {"f10", {0, kScanF1 + 9}},
}};

std::string LowerAscii(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The code of a token that is one character; nothing if it is not exactly one.
std::optional<char32_t> SingleCharacter(std::string_view token) {
  std::size_t at = 0;
  if (token.empty()) return std::nullopt;
  const auto ch = NextCharacter(token, at);
  // Bytes left over mean a longer token, such as "up", which ParseKey then tries as a name.
  if (at != token.size()) return std::nullopt;
  return ch;
}

std::optional<KeyPress> ParseKey(std::string_view token) {
  // This comes before lowering, so "A" and "a" stay different keys, while "ENTER" and "enter" are
  // the same.
  if (const auto single = SingleCharacter(token)) {
    const int code = *single < 128 ? static_cast<int>(*single) : CodeFromUnicode(*single);
    // Refuses both -1, a character outside the PC set, and 0, which would read as an extended key.
    if (code <= 0) return std::nullopt;
    return KeyPress{static_cast<std::uint8_t>(code), 0};
  }
  const std::string lower = LowerAscii(token);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  if (lower.size() == 5 && lower.starts_with("alt+") && lower[4] >= 'a' && lower[4] <= 'z') {
    // The table runs from A to Z, so "alt+c" takes index 2, scan code 46.
    return KeyPress{0, kScanLetters[static_cast<std::size_t>(lower[4] - 'a')]};
  }
  if (lower.starts_with("code:")) {
    const auto code = WholeNumber(std::string_view(lower).substr(5), 0, 255);
    if (!code) return std::nullopt;
    // Code 0 is the lead of an extended key; the PC cannot type it on its own.
    if (*code == 0) return KeyPress{0, kScanNul};
    return KeyPress{static_cast<std::uint8_t>(*code), 0};
  }
  if (lower.starts_with("scan:")) {
    const auto scan = WholeNumber(std::string_view(lower).substr(5), 0, 255);
    if (!scan) return std::nullopt;
    return KeyPress{0, static_cast<std::uint8_t>(*scan)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view script, std::string& error,
                                                    std::size_t maxKeys) {
  std::vector<KeyPress> keys;
  std::size_t at = 0;
  while (at < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    const std::string_view token = script.substr(at, end - at);
    at = end;
    if (!IsValidUtf8(token)) {
      error = "key " + Quoted(token, kQuotedPiece) + " is not valid UTF-8";
      return std::nullopt;
    }
    std::string_view base = token;
    int repeat = 1;
    const auto star = token.rfind('*');
    // A star counts only with text on both sides: "*" alone is the star key, "**3" is three stars,
    // and "a*" stays whole and fails as an unknown key.
    if (star != std::string_view::npos && star > 0 && star + 1 < token.size()) {
      // A count of 0 is accepted: the key must still be valid, but nothing is added.
      const auto count = WholeNumber(token.substr(star + 1), 0, 100000);
      if (!count) {
        error = "bad repeat count in key " + Quoted(token, kQuotedPiece);
        return std::nullopt;
      }
      base = token.substr(0, star);
      repeat = *count;
    }
    const auto key = ParseKey(base);
    if (!key) {
      error = "unknown key " + Quoted(token, kQuotedPiece);
      return std::nullopt;
    }
    // Checked before the insert, so keys never outgrows maxKeys and the unsigned subtraction
    // cannot wrap.
    if (static_cast<std::size_t>(repeat) > maxKeys - keys.size()) {
      error = "more keys than a run may be given (" + std::to_string(kMaxScriptKeys) + ")";
      return std::nullopt;
    }
    keys.insert(keys.end(), static_cast<std::size_t>(repeat), *key);
  }
  return keys;
}

// Names come first, so code 13 gives "enter" and not "code:13". An Alt letter has no table entry
// and comes out by number: Alt+A is "scan:30".
std::string KeyName(KeyPress key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.name;
  }
  if (key.extended()) return "scan:" + std::to_string(key.scan);
  // Space and control codes cannot stand as bare characters, since the parser splits at white
  // space.
  if (key.code > 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
  return "code:" + std::to_string(key.code);
}

}  // namespace moonbarr
