// The network game's lines (protocol/lines.h) and the greeting that opens them, which names
// the game's replay behaviour.
#pragma once

#include <string>

#include "protocol/lines.h"

namespace moonbarr {

// The first line of each side: the protocol's version and the game's replay behaviour, both
// of which the other side must share.
std::string Greeting();

}  // namespace moonbarr
