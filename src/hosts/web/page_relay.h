// The page's way to a relay: the browser's WebSocket to the relay the page was served from,
// one message a line of the game's protocol. The browser keeps the lines that come until the
// game takes them; the game, which has no thread to read on, reads them as it waits.
#pragma once

#include <memory>
#include <string>

#include "hosting/command_line.h"
#include "network/connection.h"

namespace moonbarr {

// Connects to the relay within kSilenceNs, handing the page its thread meanwhile. Returns
// nothing when stop says so (error empty) or when the relay cannot be reached (error says so
// in one line).
std::unique_ptr<LineLink> ConnectPageRelay(const RelayUrl& relay, const StopCheck& stop,
                                           std::string& error);

}  // namespace moonbarr
