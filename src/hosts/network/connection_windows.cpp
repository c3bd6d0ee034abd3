// The Windows build has no network play yet: the network options say so in one line.
#include <chrono>

#include "network/connection.h"

namespace moonbarr {

namespace {

constexpr const char* kNotYet = "network play is not in the Windows program yet";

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
  error = kNotYet;
  return std::nullopt;
}

std::optional<Descriptor> Listener::Accept(const StopCheck&, std::string&, std::string& error) {
  error = kNotYet;
  return std::nullopt;
}

std::optional<Descriptor> Listener::Take(int, std::string&, std::string& error) {
  error = kNotYet;
  return std::nullopt;
}

std::optional<Descriptor> Connect(const Endpoint&, const StopCheck&, std::string& error) {
  error = kNotYet;
  return std::nullopt;
}

void AwaitAny(const Listener&, const std::vector<const Connection*>&, int) {}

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

bool Connection::SendLocked(std::string_view) {
  return false;
}

void Connection::EndSending() {}

void Connection::EndStream() {}

void Connection::Interrupt() {}

void Connection::Close(int) {}

}  // namespace moonbarr
