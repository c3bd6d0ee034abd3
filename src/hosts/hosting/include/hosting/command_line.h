// The program's command line. One table of options serves the parsing, --help and the
// manual page: an option is added with its entry in the table and its field here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer.h"
#include "hosting/settings.h"
#include "machine/civil_time.h"

namespace moonbarr {

// The port a network game uses when none is given.
inline constexpr std::uint16_t kDefaultPort = 21994;

// Where a network game listens or connects: an address (a name, an IPv4 address or an IPv6
// one) and a port. An empty address listens on every address of this machine.
struct Endpoint {
  std::string address;
  std::uint16_t port = kDefaultPort;
  bool operator==(const Endpoint&) const = default;
};

// Where a relay is: ws://HOST[:PORT][/PATH], or wss:// over TLS; the port 80 (443 with TLS)
// and the path /relay unless given.
struct RelayUrl {
  bool secure = false;
  std::string host;
  std::uint16_t port = 80;
  std::string path = "/relay";
  bool operator==(const RelayUrl&) const = default;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::uint32_t> seed;
  std::optional<CivilTime> clock;
  GivenSettings settings;  // the settings given for this run: sound, volume, the computer...
  std::optional<int> scale;
  std::string record;
  std::string replay;
  bool headless = false;
  std::optional<std::string> keys;
  std::string snapshots;
  std::string screenshot;
  std::optional<Endpoint> host;  // play a guest over the network, listening here
  std::optional<Endpoint> join;  // join the game of a host over the network
  bool joinRelayed = false;      // join the game of the code through a relay
  bool watch = false;            // watch the game of the code through a relay
  std::string code;              // the host's code, in capitals, to join or watch with
  // --join's and --watch's values as given: --join's HOST[:PORT], or a code.
  std::optional<std::string> joinText;
  std::optional<std::string> watchText;
  std::string tail;  // the arguments that are not options, joined with single blanks
};

struct Option {
  std::string_view name = {};   // as typed, "--seed"
  std::string_view value = {};  // what the help calls its value, "N"; empty for a switch
  std::string_view help = {};   // what it does: a phrase in lower case, without a full stop
  // Stores the value in the command line (a switch is given an empty one); returns an empty
  // string, or why the value is wrong. Nothing for a setting's option.
  std::string (*store)(CommandLine& line, const std::string& value) = nullptr;
  // For an option whose value may be left out: whether the next argument is its value.
  bool (*takesNext)(std::string_view arg) = nullptr;
  // The setting it gives for the run, for a setting's option (hosting/settings.h).
  const SettingEntry* setting = nullptr;

  // Stores the value (a switch is given an empty one); returns an empty string, or why the
  // value is wrong.
  std::string Store(CommandLine& line, const std::string& value) const;
};

// Every option, in the order of the help: the command line's own and the settings'.
std::span<const Option> Options();

// What the program is, and what its arguments that are not options do.
inline constexpr std::string_view kTagline = "a two-player artillery duel under the moon";
inline constexpr std::string_view kSynopsis = "[options] [S1..S9]";
inline constexpr std::string_view kTailHelp =
    "S and a digit (S1 slowest, S9 fastest) sets the game speed; without it the game asks.";

// Reads the arguments after the program's name. On a wrong option or value returns nothing
// and sets error to one line naming it.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

// Why text cannot be a command tail, or an empty string. A DOS command tail holds no control
// characters (a line break in it could forge a line of a replay file), and it is valid UTF-8.
std::string TailError(std::string_view tail);

// Why the network roles cannot stand as given (two roles at once, the computer in a network
// game, a guest's or spectator's own seed, clock or speed: tail says a speed or other tail is
// given), or an empty string: the rule of the command line and of the page's address, the
// settings named as prefix spells them.
std::string NetworkChoiceError(const CommandLine& line, bool tail, std::string_view prefix);
// Why the computer's choice cannot stand (a level without the computer), or an empty string:
// the rule of the command line and of the page's address, naming the settings as prefix
// spells them ("--" on the command line, nothing in the address).
std::string ComputerChoiceError(const CommandLine& line, std::string_view prefix);

// The computer's level at each of the guns it plays (none, left, right or both) at this
// skill, or nothing when people play both guns.
std::optional<ComputerLevels> ComputerLevelsFor(std::string_view guns, int level);
// The same for the guns and level the command line gives.
std::optional<ComputerLevels> ComputerLevelsOf(const CommandLine& line);

// How an endpoint is written on the command line: for a host [ADDRESS:][PORT], where a port
// alone may be 0 (any free port); to join HOST[:PORT]. An IPv6 address with a port is
// written in brackets, [::1]:21994. On a malformed one returns nothing and says why.
std::optional<Endpoint> ParseEndpoint(std::string_view text, bool forHost, std::string& why);
// An endpoint as ParseEndpoint reads it back, for a person to read: HOST:PORT, [::1]:PORT.
std::string FormatEndpoint(const Endpoint& endpoint);

// A relay's address as --relay and the settings file write it. On a malformed one returns
// nothing and says why.
std::optional<RelayUrl> ParseRelayUrl(std::string_view text, std::string& why);
// The address in full, for a person to read: ws://HOST:PORT/PATH.
std::string FormatRelayUrl(const RelayUrl& relay);

// The text of --help, within 80 columns.
std::string UsageText();

}  // namespace moonbarr
