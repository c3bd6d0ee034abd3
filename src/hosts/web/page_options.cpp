#include "web/page_options.h"

#include <charconv>

namespace moonbarr {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query's text as it was before the address encoded it ('+' for a blank, %XX for a byte).
std::string Decoded(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      result += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      result += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

template <typename T>
std::optional<T> Whole(const std::string& text, T low, T high) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error) {
  if (query.starts_with('?')) query.remove_prefix(1);
  PageOptions options;
  while (!query.empty()) {
    const auto ampersand = query.find('&');
    const std::string_view pair = query.substr(0, ampersand);
    query = ampersand == std::string_view::npos ? "" : query.substr(ampersand + 1);
    const auto equals = pair.find('=');
    const std::string name = Decoded(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1));
    const auto refuse = [&](const std::string& why) {
      error = name + "=" + value + ": " + why;
      return std::nullopt;
    };
    if (name == "seed") {
      options.seed = Whole<std::uint32_t>(value, 0, 4294967295U);
      if (!options.seed) return refuse("the seed must be a whole number from 0 to 4294967295");
    } else if (name == "speed") {
      options.speed = Whole(value, 1, 9);
      if (!options.speed)
        return refuse("the speed must be a digit from 1 (slowest) to 9 (fastest)");
    } else if (name == "clock") {
      options.clock = ParseCivilTime(value);
      if (!options.clock) {
        return refuse("give a date and time as YYYY-MM-DDTHH:MM:SS (1980..2099)");
      }
    }
  }
  return options;
}

}  // namespace moonbarr
