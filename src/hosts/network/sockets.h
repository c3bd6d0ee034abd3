// What the connection shares between its two systems' sockets, POSIX's (connection.cpp)
// and Winsock's (connection_windows.cpp): the system's socket headers, the lookup and the
// names of endpoints and addresses; sockets.cpp also holds what a listener and a connection
// do the same way on both (a line taken from what was read, the sends under their lock).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <string>

#include "hosting/command_line.h"

namespace moonbarr::sockets {

#ifdef _WIN32
using AddressLength = int;
#else
using AddressLength = socklen_t;
#endif

// How often a wait looks at its stop check.
inline constexpr int kStopCheckMs = 100;

// Connections the system holds for a listener before it takes them: a few players may
// connect at once.
inline constexpr int kBacklog = 16;

// The system's words for a failed lookup's code. Each system's file has its own.
std::string LookupError(int code);

// The addresses a lookup found, freed with their owner.
struct AddressList {
  addrinfo* list = nullptr;
  AddressList() = default;
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  ~AddressList();
};

// The addresses of an endpoint (the sockets started, on Windows), or nothing with error set.
bool Resolve(const Endpoint& endpoint, int flags, AddressList& addresses, std::string& error);

// How an endpoint is named in an error line.
std::string Named(const Endpoint& endpoint);

// The numeric address of a socket address; an IPv4 one as such, also behind IPv6.
std::string NumericAddress(const sockaddr* address, AddressLength length);

}  // namespace moonbarr::sockets
