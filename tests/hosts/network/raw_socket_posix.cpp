/*
 * Gives the tests a connected local socket pair and raw writes; MSG_NOSIGNAL makes a send to a
 * closed end fail instead of raising SIGPIPE.
 */
#include "raw_socket.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

namespace moonbarr::test {

std::pair<Descriptor, Descriptor> ConnectedPair() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

bool SendRaw(int socket, std::string_view bytes) {
  return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

}  // namespace moonbarr::test
