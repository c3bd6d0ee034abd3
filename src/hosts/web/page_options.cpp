/*
 * Turns the query of the page's address into the CommandLine it stands for. Each name=value pair
 * is decoded and stored, mostly through the command line's own options so that the same rules
 * apply. The checks on combinations follow once the whole query is read, and the relay is filled
 * in last, for network games alone. The first failure sets error and returns nothing.
 */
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
      // "%3A" gives 3 * 16 + 10 = 58, a colon. A '%' without two hex digits after it is kept as it
      // stands.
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

// The name must be one of Options(), as the search result is used without a check. The list is
// static, so the returned reference stays valid.
const Option& OptionNamed(std::string_view name) {
  static const auto options = Options();
  return *std::find_if(options.begin(), options.end(),
                       [&](const Option& o) { return o.name == name; });
}

}  // namespace

std::optional<CommandLine> ParsePageOptions(std::string_view query, std::string_view relay,
                                            std::string& error) {
  if (query.starts_with('?')) query.remove_prefix(1);
  CommandLine line;
  while (!query.empty()) {
    const auto ampersand = query.find('&');
    const std::string_view pair = query.substr(0, ampersand);
    // Without a further '&' the rest becomes empty, which ends the loop after this pair.
    query = ampersand == std::string_view::npos ? "" : query.substr(ampersand + 1);
    const auto equals = pair.find('=');
    // Splitting comes before decoding, so an encoded "%26" or "%3D" inside a value does not cut it
    // in two.
    const std::string name = Decoded(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1));
    std::string why;
    if (name == "speed") {
      if (const auto speed = WholeNumber(value, 1, 9)) {
        // speed=5 becomes the argument "S5"; a repeated speed replaces the earlier one.
        line.tail = "S" + std::to_string(*speed);
      } else {
        why = "give a digit from 1 (slowest) to 9 (fastest)";
      }
    } else if (name == "host") {
      line.host = Endpoint{};
    } else if (name == "join" || name == "watch") {
      // A code, read as the command line reads one; the page plays through its relay only.
      why = OptionNamed("--code").Store(line, value);
      (name == "join" ? line.joinText : line.watchText) = value;
      (name == "join" ? line.joinRelayed : line.watch) = true;
    } else if (std::find(std::begin(kOptionSettings), std::end(kOptionSettings), name) !=
               std::end(kOptionSettings)) {
      why = OptionNamed("--" + name).Store(line, value);
    }
    // A name that no branch knows leaves why empty and is passed over.
    if (!why.empty()) {
      error = name + " " + Quoted(value) + ": " + why;
      return std::nullopt;
    }
  }
  // These checks wait until the loop is done because settings may come in any order. Assigning
  // their result also leaves error empty on success.
  if (error = ComputerChoiceError(line, ""); !error.empty()) return std::nullopt;
  if (line.joinText && line.watchText) {
    error = "join and watch: a page either plays a network game or watches one";
    return std::nullopt;
  }
  if (error = NetworkChoiceError(line, !line.tail.empty(), ""); !error.empty()) {
    return std::nullopt;
  }
  // The relay is stored only for a network role, so an unusable relay address does not stop a
  // local game.
  if (line.host || line.joinRelayed || line.watch) {
    // The players meet at the relay the page came from.
    if (const std::string why = OptionNamed("--relay").Store(line, std::string(relay));
        !why.empty()) {
      error = "a network game meets at the relay the page comes from, and this page came from " +
              Quoted(relay) + ": " + why;
      return std::nullopt;
    }
  }
  return line;
}

}  // namespace moonbarr
