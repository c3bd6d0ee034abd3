// What the network tests do with sockets beside the game's connection: a connected pair of
// stream sockets, and bytes written into one as they are, to break the protocol.
#pragma once

#include <string_view>
#include <utility>

#include "network/connection.h"

namespace moonbarr::test {

// Two connected ends: what one sends, the other reads.
std::pair<Descriptor, Descriptor> ConnectedPair();

// Writes the bytes, no line feed added; whether they all went.
bool SendRaw(int socket, std::string_view bytes);

}  // namespace moonbarr::test
