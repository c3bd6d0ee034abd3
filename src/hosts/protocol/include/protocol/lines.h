// The lines two machines exchange in a network game: UTF-8 text, one message a line, each
// line at most kMaxLineBytes with its line feed; and the code that lets a guest in.
// docs/network.md describes the conversation. It stands on the machine alone, so that the
// relay, which carries these lines between players, reads them as the game does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/civil_time.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

inline constexpr int kNetworkVersion = 1;
// The first word of a greeting, "moonbarr-net VERSION behaviour BEHAVIOUR".
inline constexpr std::string_view kGreetingWord = "moonbarr-net";
inline constexpr std::size_t kMaxLineBytes = 256;
// A side that has sent nothing for this long sends a ping...
inline constexpr std::int64_t kKeepAliveNs = 5'000'000'000;
// ...and one that has heard nothing for this long takes the connection for lost.
inline constexpr std::int64_t kSilenceNs = 15'000'000'000;

// One line, read.
struct Message {
  enum class Kind {
    Greeting,  // "moonbarr-net ...": text holds the whole line
    Code,      // the guest's code: text
    Seed,      // the header of the series: seed, clock, tail (text)
    Clock,
    Tail,
    Keys,   // a key the host's game took: key
    Press,  // a key the guest's person typed: key
    Ping,   // nothing but a sign of life
    Bye,    // the sender's series is over: it leaves, and that is no fault
    Close,  // the sender closes the connection for the reason in text
  };
  Kind kind = Kind::Ping;
  std::string text;
  std::uint32_t seed = 0;
  CivilTime clock;
  KeyPress key;
};

// Reads a line without its line feed. On a line that is not one of the protocol's returns
// nothing and sets why to a short phrase in the game's own words ("a line that is not in
// the protocol"), fit to be sent as the reason of a close.
std::optional<Message> ParseMessage(std::string_view line, std::string& why);

// The line that carries a message, without its line feed.
std::string FormatMessage(const Message& message);

// The code that lets a guest join: six characters of kCodeAlphabet, which has no letter that
// looks like a digit. A code is read in either case.
inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kCodeLength = 6;

// length characters of kCodeAlphabet from the operating system's random source. On failure
// returns nothing and says why.
std::optional<std::string> RandomCode(std::size_t length, std::string& error);

// The code of a hosted game: kCodeLength random characters.
std::optional<std::string> MakeCode(std::string& error);

// Whether a code given by a guest is the game's code, compared in a time that does not
// depend on where they differ.
bool CodesMatch(std::string_view given, std::string_view code);

// The words of a line between single blanks, empty ones kept (two blanks make an empty word),
// so that a line is read exactly as it was written.
std::vector<std::string_view> Words(std::string_view line);

}  // namespace moonbarr
