// What the relay allows any one client, address and game: every bound it keeps, so that no
// client can grow its memory or its work without limit.
#pragma once

#include <chrono>
#include <cstddef>

#include "protocol/lines.h"
#include "protocol/relay_lines.h"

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

// A WebSocket message, at most: one line of the game's protocol without its line feed.
// A longer one fails the connection with close code 1009 (message too big).
inline constexpr std::size_t kMaxMessageBytes = kMaxLineBytes - 1;
// Lines a client may send in a second on average, and at once.
inline constexpr double kLinesPerSecond = 50;
inline constexpr double kLineBurst = 100;
// What waits to be sent to one client besides the game's log, at most: a client that lets
// more pile up does not read and is cut off.
inline constexpr std::size_t kMaxQueuedBytes = 16 * 1024;
// A client that has been sent nothing it could take for this long is cut off as well.
inline constexpr std::chrono::seconds kStuckWrite{15};

// Games one address may have waiting for a guest at once, and hosted and kept in all (the
// oldest finished one is forgotten to make room).
inline constexpr int kMaxWaitingGamesPerAddress = 4;
inline constexpr int kMaxGamesPerAddress = 16;
// Games the relay holds at once, in all.
inline constexpr std::size_t kMaxGames = 100'000;
// A game's log, the host's lines, at most (a series takes a few kB).
inline constexpr std::size_t kMaxLogBytes = 1024 * 1024;

// Wrong codes (and seat tokens) an address may give at once, and how often it is allowed
// another: beyond them its requests are refused until the time has passed.
inline constexpr int kWrongCodeBurst = 10;
inline constexpr std::chrono::seconds kWrongCodeRefill{30};

// The guest's presses the host has not answered with a line, at most, kept for a host that
// comes back (a guest presses once at each of its waits, and the host answers it).
inline constexpr std::size_t kMaxUnanswered = 16;

// A game that waits this long for its guest expires.
inline constexpr std::chrono::minutes kWaitingLimit{15};
// How long a dropped player's seat waits for it to come back (--return-limit).
inline constexpr std::chrono::seconds kReturnLimit{120};
// How long a finished game's log stays for spectators.
inline constexpr std::chrono::minutes kFinishedKept{10};

// Threads the relay serves its connections on unless told: one a core, at most these.
inline constexpr int kMaxThreads = 8;

// How often the relay looks at its clocks: pings, silence, seats, expiry.
inline constexpr std::chrono::milliseconds kTickEvery{200};

// Log lines written in a second, at most; the rest are counted, and the count written.
inline constexpr int kMaxLogLinesPerSecond = 100;

}  // namespace moonbarr
