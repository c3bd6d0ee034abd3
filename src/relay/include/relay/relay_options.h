// The relay's command line: where it listens, the page it serves, and what its operators
// and tests may change. One table serves the parsing and --help.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/limits.h"

namespace moonbarr {

inline constexpr std::uint16_t kRelayPort = 8600;

struct RelayOptions {
  bool help = false;
  bool version = false;
  std::string address = "127.0.0.1";       // a numeric IPv4 or IPv6 address
  std::uint16_t port = kRelayPort;         // 0: any free port
  std::string page;                        // the built page's folder, or none
  int returnLimit = kReturnLimit.count();  // seconds a dropped player's seat waits
  int threads = 0;                         // threads serving the connections; 0: one a core
  bool proxied = false;                    // behind a reverse proxy on this machine
};

// Reads the arguments after the program's name. On a wrong one returns nothing and sets
// error to one line naming it.
std::optional<RelayOptions> ParseRelayOptions(const std::vector<std::string>& args,
                                              std::string& error);

// The text of --help, within 80 columns.
std::string RelayUsage();
// The manual page moonbarr-relay(8), in roff, from the same words.
std::string RelayManPage(std::string_view version);

// An address and port as --listen takes them and the relay names them: 127.0.0.1:8600,
// [::1]:8600.
std::string FormatListen(std::string_view address, std::uint16_t port);

}  // namespace moonbarr
