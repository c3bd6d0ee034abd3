// What the page's address sets for a run, so that a game can be shared and a test can pin
// it: ?seed=7&speed=5&clock=1994-03-01T09:05:00&computer=right&level=3, each optional. They
// stand for the command line's --seed, --clock, --computer and --level, under the same
// rules, and for its speed argument S5. ?host, ?join=CODE and ?watch=CODE stand for --host,
// --join CODE and --watch CODE at the relay the page was served from (--relay).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosting/command_line.h"

namespace moonbarr {

// Reads the query of the page's address, with or without its '?', percent-encoded or not,
// into the command line it stands for; relay is the page's own relay (ws://HOST/relay, or
// wss:// for a page served over https). Other settings are left to the page. On a bad value
// (or a level without the computer, a network role with another role, the computer or a
// guest's seed) returns nothing and sets error to one line that names it.
std::optional<CommandLine> ParsePageOptions(std::string_view query, std::string_view relay,
                                            std::string& error);

}  // namespace moonbarr
