// What the relay allows any one client, address and game: every bound it keeps, so that no
// client can grow its memory or its work without limit.
#pragma once

#include <chrono>
#include <cstddef>

namespace moonbarr {

// Connections one address holds at once, the page's and the games' together. An IPv6
// address counts by its /64, the block one household or machine is given.
inline constexpr int kMaxConnectionsPerAddress = 32;

// An HTTP request's header, at most; a longer one is refused (414 while still in the
// request line, 431 after it).
inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
// The longest request target answered; a longer one is 414 URI Too Long.
inline constexpr std::size_t kMaxTargetBytes = 2048;
// An HTTP connection that brings no whole request, or takes no answer, for this long is
// closed.
inline constexpr std::chrono::seconds kHttpIdle{15};
// After an answer that closes the connection, how long what the client still sends is read
// and dropped.
inline constexpr std::chrono::seconds kLinger{2};

// Log lines written in a second, at most; the rest are counted, and the count written.
inline constexpr int kMaxLogLinesPerSecond = 100;

}  // namespace moonbarr
