// Windows has no pair of local sockets: the pair is a connection on the loopback address,
// made with the game's own listener.
#include <winsock2.h>

#include <gtest/gtest.h>

#include "raw_socket.h"

namespace moonbarr::test {

std::pair<Descriptor, Descriptor> ConnectedPair() {
  std::string error;
  std::string peer;
  auto listener = Listener::Open({"127.0.0.1", 0}, error);
  EXPECT_TRUE(listener) << error;
  if (!listener) return {};
  auto ours = Connect(
      {"127.0.0.1", listener->port()}, [] { return false; }, error);
  EXPECT_TRUE(ours) << error;
  auto theirs = listener->Take(60'000, peer, error);
  EXPECT_TRUE(theirs) << error;
  if (!ours || !theirs) return {};
  return {std::move(*ours), std::move(*theirs)};
}

bool SendRaw(int socket, std::string_view bytes) {
  return send(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(bytes.size()), 0) ==
         static_cast<int>(bytes.size());
}

}  // namespace moonbarr::test
