#include "web/page_options.h"

#include <algorithm>

#include "machine/utf8.h"
#include "machine/whole_number.h"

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

// The settings of the address that are the command line's options of the same name.
constexpr std::string_view kOptionSettings[] = {"seed", "clock", "computer", "level"};

}  // namespace

std::optional<CommandLine> ParsePageOptions(std::string_view query, std::string& error) {
  if (query.starts_with('?')) query.remove_prefix(1);
  CommandLine line;
  while (!query.empty()) {
    const auto ampersand = query.find('&');
    const std::string_view pair = query.substr(0, ampersand);
    query = ampersand == std::string_view::npos ? "" : query.substr(ampersand + 1);
    const auto equals = pair.find('=');
    const std::string name = Decoded(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1));
    std::string why;
    if (name == "speed") {
      if (const auto speed = WholeNumber(value, 1, 9)) {
        line.tail = "S" + std::to_string(*speed);
      } else {
        why = "give a digit from 1 (slowest) to 9 (fastest)";
      }
    } else if (std::find(std::begin(kOptionSettings), std::end(kOptionSettings), name) !=
               std::end(kOptionSettings)) {
      const std::string option = "--" + name;
      const auto options = Options();
      const auto found = std::find_if(options.begin(), options.end(),
                                      [&](const Option& o) { return o.name == option; });
      why = found->Store(line, value);
    }
    if (!why.empty()) {
      error = name + " " + Quoted(value) + ": " + why;
      return std::nullopt;
    }
  }
  if (error = ComputerChoiceError(line, ""); !error.empty()) return std::nullopt;
  return line;
}

}  // namespace moonbarr
