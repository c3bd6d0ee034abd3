// The relay's own lines: what a client asks of the relay first, and what the relay answers
// and tells it while the game's lines flow. Each begins with the word "relay", which no line
// of the game begins with. docs/network.md describes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

inline constexpr std::string_view kRelayWord = "relay";
// The length of a seat token: characters of the code alphabet, 130 random bits.
inline constexpr std::size_t kTokenLength = 26;
// The most lines a game's log at the relay can hold (a megabyte of the shortest lines): a
// player or spectator who follows a game from its start may be sent them all at once.
inline constexpr std::size_t kMostLogLines = 1024 * 1024 / 6;

// Whether the line is one of the relay's own.
bool IsRelayLine(std::string_view line);

// A request, the first line of a client.
std::string RelayHostRequest();
std::string RelayJoinRequest(std::string_view code);
std::string RelayWatchRequest(std::string_view code);
std::string RelayRejoinRequest(std::string_view code, std::string_view token);

// The relay's answer to a host: its game's code and seat token, and whether the relay serves
// the web page.
std::string RelayHostingLine(std::string_view code, std::string_view token, bool page);

// A line the relay sends a client.
struct RelayLine {
  enum class Kind {
    kHosting,   // code: the hosted game's, to give a friend; token: the host's seat token;
                // page: the relay serves the web page, where a friend may join by a link
    kJoined,    // token: the guest's seat token
    kPaired,    // the guest has come
    kWatching,  // the host's lines so far come next, then as they come
    kRejoined,  // lines: how many of the host's lines so far come next, then as they come
    kAway,      // seat ("host" or "guest") dropped; it waits seconds for it to come back
    kBack,      // seat came back
    kClose,     // the relay closes the connection for the reason
  };
  Kind kind = Kind::kPaired;
  std::string code;
  std::string token;
  std::string seat;
  unsigned seconds = 0;
  std::size_t lines = 0;
  std::string reason;
  bool page = false;
};

// Reads one of the relay's lines. On one it does not know returns nothing and says why, as
// ParseMessage does.
std::optional<RelayLine> ParseRelayLine(std::string_view line, std::string& why);

// Whether text is a seat token: kTokenLength characters of the code alphabet.
bool IsToken(std::string_view text);

}  // namespace moonbarr
