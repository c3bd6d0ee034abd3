/*
 * Writes the requests a client sends the relay and the relay's answer to a host, and reads the
 * lines the relay sends. ParseRelayLine splits a line with Words and takes it only if the verb,
 * the number of words and the form of each fit. Codes and tokens are held to the code alphabet
 * through OfAlphabet, which IsToken shares.
 */
#include "protocol/relay_lines.h"

#include <algorithm>
#include <vector>

#include "machine/whole_number.h"
#include "protocol/lines.h"

namespace moonbarr {

namespace {

// The alphabet has capitals only, so a code or token in small letters does not pass.
bool OfAlphabet(std::string_view text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return kCodeAlphabet.find(c) != std::string_view::npos;
         });
}

std::string Request(std::string_view verb, std::string_view code = {},
                    std::string_view token = {}) {
  std::string line = std::string(kRelayWord) + " " + std::string(verb);
  // Empty words are left out, so one function makes "relay host" and "relay join CODE" alike. A
  // rejoin needs a code that is not empty, or the token would stand in its place.
  for (const std::string_view word : {code, token}) {
    if (!word.empty()) line += " " + std::string(word);
  }
  return line;
}

}  // namespace

bool IsRelayLine(std::string_view line) {
  // The word must end there: "relayed" is not the relay's. The size is compared first, so that the
  // index stays within the line.
  return line.starts_with(kRelayWord) &&
         (line.size() == kRelayWord.size() || line[kRelayWord.size()] == ' ');
}

std::string RelayHostRequest() {
  return Request("host");
}

std::string RelayJoinRequest(std::string_view code) {
  return Request("join", code);
}

std::string RelayWatchRequest(std::string_view code) {
  return Request("watch", code);
}

std::string RelayRejoinRequest(std::string_view code, std::string_view token) {
  return Request("rejoin", code, token);
}

std::string RelayHostingLine(std::string_view code, std::string_view token, bool page) {
  return std::string(kRelayWord) + " hosting " + std::string(code) + " " + std::string(token) +
         (page ? " page" : "");
}

bool IsToken(std::string_view text) {
  return OfAlphabet(text, kTokenLength);
}

std::optional<RelayLine> ParseRelayLine(std::string_view line, std::string& why) {
  // Stands for every refusal below; only a line read to the end clears it.
  why = "a line of the relay's that is not in the protocol";
  if (!IsRelayLine(line)) return std::nullopt;
  // Words keeps empty words, so a doubled or trailing blank changes the count: "relay paired " has
  // three words and is refused.
  const auto words = Words(line);
  const std::string_view verb = words.size() >= 2 ? words[1] : "";
  const std::size_t count = words.size();
  const auto isSeat = [](std::string_view seat) { return seat == "host" || seat == "guest"; };
  RelayLine read;
  if (verb == "close" && count >= 3) {
    read.kind = RelayLine::Kind::kClose;
    // Cut from the line and not from words, to keep the reason's own blanks. The prefix is 5 + 7 =
    // 12 characters, and three words or more mean the line is at least that long.
    read.reason = line.substr(kRelayWord.size() + std::string_view(" close ").size());
  } else if (verb == "hosting" && (count == 4 || (count == 5 && words[4] == "page")) &&
             OfAlphabet(words[2], kCodeLength) && IsToken(words[3])) {
    read.kind = RelayLine::Kind::kHosting;
    read.code = words[2];
    read.token = words[3];
    read.page = count == 5;
  } else if (verb == "joined" && count == 3 && IsToken(words[2])) {
    read.kind = RelayLine::Kind::kJoined;
    read.token = words[2];
  } else if (verb == "paired" && count == 2) {
    read.kind = RelayLine::Kind::kPaired;
  } else if (verb == "watching" && count == 2) {
    read.kind = RelayLine::Kind::kWatching;
  } else if (verb == "rejoined" && count == 3) {
    // From 0 to 174762 lines; a number outside that refuses the whole line.
    const auto lines = WholeNumber<std::size_t>(words[2], 0, kMostLogLines);
    if (!lines) return std::nullopt;
    read.kind = RelayLine::Kind::kRejoined;
    read.lines = *lines;
  } else if (verb == "away" && count == 4 && isSeat(words[2])) {
    // At most a day, 86400 seconds.
    const auto seconds = WholeNumber<unsigned>(words[3], 0, 24 * 60 * 60);
    if (!seconds) return std::nullopt;
    read.kind = RelayLine::Kind::kAway;
    read.seat = words[2];
    read.seconds = *seconds;
  } else if (verb == "back" && count == 3 && isSeat(words[2])) {
    read.kind = RelayLine::Kind::kBack;
    read.seat = words[2];
  } else {
    return std::nullopt;
  }
  why.clear();
  return read;
}

}  // namespace moonbarr
