/*
 * Holds the parts of the socket code that do not depend on the system. Lookups turn an endpoint
 * into a list of addresses that its owner frees. Accept repeats short waits so that a stop is
 * noticed, and TakeBuffered cuts lines out of the bytes already read. Sends and the end of sending
 * share one lock, so lines from several threads go out one after another.
 */
#include "sockets.h"

#include <chrono>
#include <mutex>

#include "machine/utf8.h"
#include "network/connection.h"
#include "network/protocol.h"

namespace moonbarr {

namespace sockets {

AddressList::~AddressList() {
  if (list) freeaddrinfo(list);
}

bool Resolve(const Endpoint& endpoint, int flags, AddressList& addresses, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always given as digits, so no service name needs looking up.
  hints.ai_flags = flags | AI_NUMERICSERV;
  const std::string port = std::to_string(endpoint.port);
  const int failed = getaddrinfo(endpoint.address.c_str(), port.c_str(), &hints, &addresses.list);
  if (failed != 0) {
    error = "cannot find the address " + Quoted(endpoint.address) + ": " + LookupError(failed);
    return false;
  }
  return true;
}

std::string Named(const Endpoint& endpoint) {
  if (endpoint.address.empty()) return "port " + std::to_string(endpoint.port);
  return FormatEndpoint(endpoint);
}

std::string NumericAddress(const sockaddr* address, AddressLength length) {
  char host[NI_MAXHOST] = "";
  if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return "an unknown address";
  }
  std::string text = host;
  // Drops the seven characters before an IPv4 address carried in IPv6; the dot tells it from a
  // plain IPv6 one.
  if (text.starts_with("::ffff:") && text.find('.') != std::string::npos) text.erase(0, 7);
  return text;
}

}  // namespace sockets

std::int64_t NetworkNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Hands the descriptor to the caller; the -1 left behind marks this object as empty.
int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Nothing returned with error untouched means stopped; a wait that merely ran out goes round
// again.
std::optional<Descriptor> Listener::Accept(const StopCheck& stop, std::string& peer,
                                           std::string& error) {
  while (!stop()) {
    std::string failed;
    auto socket = Take(sockets::kStopCheckMs, peer, failed);
    if (!failed.empty()) {
      error = failed;
      return std::nullopt;
    }
    if (socket) return socket;
  }
  return std::nullopt;
}

// Nothing returned means more bytes are needed. A newline at kMaxLineBytes or later counts as too
// long, even though the line is complete.
std::optional<Connection::Read> Connection::TakeBuffered(std::string& line) {
  const auto end = buffer_.find('\n');
  if (end != std::string::npos && end < kMaxLineBytes) {
    line.assign(buffer_, 0, end);
    buffer_.erase(0, end + 1);
    return Read::kLine;
  }
  if (buffer_.size() >= kMaxLineBytes) return Read::kTooLong;
  return std::nullopt;
}

bool Connection::Send(std::string_view line) {
  std::lock_guard lock(sending_);
  return SendLocked(line);
}

bool Connection::SendLast(std::string_view line) {
  std::lock_guard lock(sending_);
  const bool sent = SendLocked(line);
  // Set under the same lock as the send, so no other line can slip in between, and set even if the
  // send failed.
  ended_ = true;
  return sent;
}

void Connection::EndSending() {
  std::lock_guard lock(sending_);
  ended_ = true;
}

}  // namespace moonbarr
