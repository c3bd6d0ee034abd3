#include "machine/key_script.h"

#include <array>
#include <cctype>
#include <charconv>

#include "machine/font.h"

namespace moonbarr {

namespace {

struct NamedKey {
  const char* name;
  KeyPress key;
};

constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"enter", {13, 0}},    {"space", {32, 0}}, {"esc", {27, 0}},  {"tab", {9, 0}},
    {"backspace", {8, 0}}, {"up", {0, 72}},    {"down", {0, 80}}, {"left", {0, 75}},
    {"right", {0, 77}},    {"home", {0, 71}},  {"end", {0, 79}},  {"pgup", {0, 73}},
    {"pgdn", {0, 81}},     {"ins", {0, 82}},   {"del", {0, 83}},  {"f1", {0, 59}},
    {"f2", {0, 60}},       {"f3", {0, 61}},    {"f4", {0, 62}},   {"f5", {0, 63}},
    {"f6", {0, 64}},       {"f7", {0, 65}},    {"f8", {0, 66}},   {"f9", {0, 67}},
    {"f10", {0, 68}},
}};

// Scan codes of the letter keys, by their place on the keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                           36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                           31, 20, 22, 47, 17, 45, 21, 44};

std::string LowerAscii(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::optional<int> WholeNumber(std::string_view digits, int max) {
  int value = 0;
  if (digits.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value < 0 || value > max) {
    return std::nullopt;
  }
  return value;
}

// Decodes a token that is one character in UTF-8; -1 if it is not exactly one.
char32_t SingleCharacter(std::string_view token) {
  if (token.empty()) return static_cast<char32_t>(-1);
  const auto lead = static_cast<unsigned char>(token[0]);
  std::size_t length = 1;
  char32_t ch = lead;
  if (lead >= 0xF0) {
    length = 4;
    ch = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    ch = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0x80) {
    return static_cast<char32_t>(-1);
  }
  if (token.size() != length) return static_cast<char32_t>(-1);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(token[i]);
    if ((next & 0xC0) != 0x80) return static_cast<char32_t>(-1);
    ch = (ch << 6) | (next & 0x3F);
  }
  return ch;
}

std::optional<KeyPress> ParseKey(std::string_view token) {
  const char32_t single = SingleCharacter(token);
  if (single != static_cast<char32_t>(-1)) {
    const int code = single < 128 ? static_cast<int>(single) : CodeFromUnicode(single);
    if (code <= 0) return std::nullopt;
    return KeyPress{static_cast<std::uint8_t>(code), 0};
  }
  const std::string lower = LowerAscii(token);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  if (lower.size() == 5 && lower.starts_with("alt+") && lower[4] >= 'a' && lower[4] <= 'z') {
    return KeyPress{0, kLetterScanCodes[static_cast<std::size_t>(lower[4] - 'a')]};
  }
  if (lower.starts_with("code:")) {
    const auto code = WholeNumber(std::string_view(lower).substr(5), 255);
    if (!code) return std::nullopt;
    // Code 0 is the lead of an extended key; the PC cannot type it on its own.
    if (*code == 0) return KeyPress{0, 3};
    return KeyPress{static_cast<std::uint8_t>(*code), 0};
  }
  if (lower.starts_with("scan:")) {
    const auto scan = WholeNumber(std::string_view(lower).substr(5), 255);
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
    std::string_view base = token;
    int repeat = 1;
    const auto star = token.rfind('*');
    if (star != std::string_view::npos && star > 0 && star + 1 < token.size()) {
      const auto count = WholeNumber(token.substr(star + 1), 100000);
      if (!count) {
        error = "bad repeat count in key " + Quoted(token);
        return std::nullopt;
      }
      base = token.substr(0, star);
      repeat = *count;
    }
    const auto key = ParseKey(base);
    if (!key) {
      error = "unknown key " + Quoted(token);
      return std::nullopt;
    }
    if (static_cast<std::size_t>(repeat) > maxKeys - keys.size()) {
      error = "more keys than a run may be given (" + std::to_string(kMaxScriptKeys) + ")";
      return std::nullopt;
    }
    keys.insert(keys.end(), static_cast<std::size_t>(repeat), *key);
  }
  return keys;
}

std::string Quoted(std::string_view text) {
  std::size_t shown = 40;
  if (text.size() <= shown) return "'" + std::string(text) + "'";
  while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  return "'" + std::string(text.substr(0, shown)) + "...'";
}

std::string KeyName(KeyPress key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.name;
  }
  if (key.extended()) return "scan:" + std::to_string(key.scan);
  if (key.code > 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
  return "code:" + std::to_string(key.code);
}

}  // namespace moonbarr
