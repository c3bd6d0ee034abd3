// The way to a relay: a WebSocket over TCP (ws://) or over TLS (wss://), one message a line
// of the game's protocol, through Boost.Beast. Its work runs on a thread of its own.
#pragma once

#include <memory>
#include <string>

#include "hosting/command_line.h"
#include "network/connection.h"

namespace moonbarr {

// The variable that names a file of certificates a wss:// relay's may be signed by, beside
// the system's: for tests, whose relay has a certificate of its own making.
inline constexpr const char* kTestCaVariable = "MOONBARR_TEST_CA_FILE";

// Connects to the relay at the address: its name looked up, TCP, TLS for wss:// (the
// relay's certificate checked for its name), and the WebSocket handshake, all within
// kSilenceNs. Returns nothing when stop says so (error empty) or on failure (error says why
// in one line).
std::unique_ptr<LineLink> ConnectRelay(const RelayUrl& relay, const StopCheck& stop,
                                       std::string& error);

}  // namespace moonbarr
