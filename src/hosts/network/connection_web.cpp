// The page's side of connection.h: a browser opens no TCP connection and listens on no port,
// so every direct game fails here with the line that says so, and the page plays through the
// relay alone (web/page_relay.h).
#include <chrono>

#include "network/connection.h"

namespace moonbarr {

namespace {

constexpr const char* kNoTcp =
    "a web page cannot open a TCP connection: it plays a friend through its relay";

}  // namespace

std::int64_t NetworkNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Descriptor::~Descriptor() = default;

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  fd_ = other.Release();
  return *this;
}

int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::optional<Listener> Listener::Open(const Endpoint&, std::string& error) {
  error = kNoTcp;
  return std::nullopt;
}

std::optional<Descriptor> Listener::Accept(const StopCheck&, std::string&, std::string& error) {
  error = kNoTcp;
  return std::nullopt;
}

std::optional<Descriptor> Listener::Take(int, std::string&, std::string& error) {
  error = kNoTcp;
  return std::nullopt;
}

void AwaitAny(const Listener&, const std::vector<const Connection*>&, int) {}

std::optional<Descriptor> Connect(const Endpoint&, const StopCheck&, std::string& error) {
  error = kNoTcp;
  return std::nullopt;
}

// No connection is ever made: each is broken from the start.
Connection::Connection(Descriptor socket, std::int64_t)
    : socket_(std::move(socket)), lastSent_(NetworkNow()) {}

Connection::Read Connection::ReadLine(std::string&, int) {
  return Read::kFailed;
}

bool Connection::Send(std::string_view) {
  return false;
}

bool Connection::SendLast(std::string_view) {
  return false;
}

void Connection::EndSending() {}

void Connection::EndStream() {}

void Connection::Interrupt() {}

void Connection::Close(int) {}

}  // namespace moonbarr
