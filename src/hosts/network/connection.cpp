/*
 * Carries lines of text over TCP on POSIX sockets. A Descriptor owns each socket and closes it;
 * one comes from Listener::Take on the listening side or from Connect on the calling side, and is
 * then moved into a Connection. There ReadLine waits on the socket and on a wake pipe together, so
 * that Interrupt can end the wait from another thread. Senders, EndStream and the last step of
 * Close share the lock sending_, which keeps lines whole and the socket open while one is being
 * sent.
 */
#include "network/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "machine/utf8.h"
#include "network/protocol.h"
#include "sockets.h"

namespace moonbarr {

using namespace sockets;

// getaddrinfo has error codes of its own, for which strerror would give the wrong words.
std::string sockets::LookupError(int code) {
  return gai_strerror(code);
}

namespace {

std::string SystemError() {
  return std::strerror(errno);
}

void SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void SetCloseOnExec(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

Descriptor NewSocket(int family) {
  Descriptor socket(::socket(family, SOCK_STREAM, 0));
  if (socket.get() >= 0) SetCloseOnExec(socket.get());
  return socket;
}

// A socket bound to the address and listening, or an invalid one with errno set.
Descriptor ListenOn(const sockaddr* address, socklen_t length, int family) {
  Descriptor socket = NewSocket(family);
  if (socket.get() < 0) return socket;
  const int yes = 1;
  const int no = 0;
  // Lets a restarted program bind its port while old connections still sit in TIME_WAIT.
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // One socket for IPv6 and IPv4 alike, where the system allows it.
  if (family == AF_INET6) setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  if (bind(socket.get(), address, length) != 0 || listen(socket.get(), kBacklog) != 0) {
    // Closing the socket may change errno, which Open reads next.
    const int error = errno;
    socket = Descriptor();
    errno = error;
  }
  return socket;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this check, assigning a descriptor to itself would close it and then keep the dead
  // number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

std::optional<Listener> Listener::Open(const Endpoint& at, std::string& error) {
  Listener listener;
  if (at.address.empty()) {
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(at.port);
    listener.socket_ = ListenOn(reinterpret_cast<sockaddr*>(&any6), sizeof any6, AF_INET6);
    // IPv4 alone is tried only where IPv6 is not to be had; a port already in use, say, is
    // reported at once.
    if (listener.socket_.get() < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL)) {
      sockaddr_in any4{};
      any4.sin_family = AF_INET;
      any4.sin_addr.s_addr = htonl(INADDR_ANY);
      any4.sin_port = htons(at.port);
      listener.socket_ = ListenOn(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET);
    }
  } else {
    AddressList addresses;
    if (!Resolve(at, AI_PASSIVE, addresses, error)) return std::nullopt;
    for (const addrinfo* a = addresses.list; a && listener.socket_.get() < 0; a = a->ai_next) {
      listener.socket_ = ListenOn(a->ai_addr, a->ai_addrlen, a->ai_family);
    }
  }
  if (listener.socket_.get() < 0) {
    error = "cannot listen on " + Named(at) + ": " + SystemError();
    return std::nullopt;
  }
  // With port 0 the system chooses one, so the real port is read back from the socket.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener.socket_.get(), reinterpret_cast<sockaddr*>(&bound), &length);
  listener.port_ =
      ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return listener;
}

std::optional<Descriptor> Listener::Take(int timeoutMs, std::string& peer, std::string& error) {
  pollfd waiting{socket_.get(), POLLIN, 0};
  const int ready = poll(&waiting, 1, timeoutMs);
  // A timeout or a signal leaves error untouched; only a real failure fills it, which tells the
  // two empty results apart.
  if (ready == 0 || (ready < 0 && errno == EINTR)) return std::nullopt;
  if (ready > 0) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    Descriptor socket(accept(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length));
    if (socket.get() >= 0) {
      SetCloseOnExec(socket.get());
      peer = NumericAddress(reinterpret_cast<sockaddr*>(&address), length);
      return socket;
    }
    // A connection the caller dropped before it was taken is no reason to stop.
    if (errno == ECONNABORTED || errno == EINTR || errno == EAGAIN) return std::nullopt;
  }
  error = "cannot take a player's connection: " + SystemError();
  return std::nullopt;
}

// Returns nothing about who is ready: the caller has to look for itself. It watches sockets only,
// so a line already read into a connection's buffer does not end the wait.
void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from, int timeoutMs) {
  std::vector<pollfd> waiting{{listener.socket_.get(), POLLIN, 0}};
  for (const Connection* connection : from) {
    waiting.push_back({connection->socket_.get(), POLLIN, 0});
  }
  poll(waiting.data(), waiting.size(), timeoutMs);
}

std::optional<Descriptor> Connect(const Endpoint& to, const StopCheck& stop, std::string& error) {
  AddressList addresses;
  if (!Resolve(to, 0, addresses, error)) return std::nullopt;
  // One deadline covers all the addresses together. Once it has passed, a later address gets no
  // wait and counts as timed out.
  const std::int64_t deadline = NetworkNow() + kSilenceNs;
  int failure = ETIMEDOUT;
  for (const addrinfo* a = addresses.list; a; a = a->ai_next) {
    Descriptor socket = NewSocket(a->ai_family);
    if (socket.get() < 0) {
      failure = errno;
      continue;
    }
    SetBlocking(socket.get(), false);
    if (connect(socket.get(), a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      failure = errno;
      continue;
    }
    // Waits until the connection is made or refused, the time is up or stop says so.
    int result = ETIMEDOUT;
    while (NetworkNow() < deadline) {
      if (stop()) return std::nullopt;
      pollfd waiting{socket.get(), POLLOUT, 0};
      // The added 1 keeps a rest under a millisecond from becoming a wait of 0, which would spin:
      // 0.4 ms left gives 0 + 1 = 1. The cap makes sure stop is asked again in time.
      const int wait = static_cast<int>(
          std::min<std::int64_t>(kStopCheckMs, (deadline - NetworkNow()) / 1'000'000 + 1));
      if (poll(&waiting, 1, wait) <= 0) continue;
      // A refused socket turns ready as well, so only SO_ERROR tells: 0 means connected.
      socklen_t length = sizeof result;
      getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &result, &length);
      break;
    }
    if (result == 0) {
      // SendLocked takes EAGAIN for a failure. On a non-blocking socket a full send buffer would
      // break the connection at once, not after the send limit.
      SetBlocking(socket.get(), true);
      return socket;
    }
    failure = result;
  }
  error = "cannot connect to " + Named(to) + ": " + std::strerror(failure);
  return std::nullopt;
}

Connection::Connection(Descriptor socket, std::int64_t sendLimitNs)
    : socket_(std::move(socket)), lastSent_(NetworkNow()) {
  const int yes = 1;
  // A key goes out at once, not when the last one is acknowledged.
  setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  // A peer that stops reading cannot hold a sender for longer than it may stay silent.
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(sendLimitNs / 1'000'000'000);
  // A limit of 2,500,000,000 ns becomes 2 s and 500,000 µs.
  limit.tv_usec = static_cast<suseconds_t>(sendLimitNs % 1'000'000'000 / 1000);
  setsockopt(socket_.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // If no pipe can be made, both ends stay invalid. poll skips a negative descriptor, so reading
  // still works, but Interrupt has no effect.
  int ends[2] = {-1, -1};
  if (pipe(ends) == 0) {
    wakeRead_ = Descriptor(ends[0]);
    wakeWrite_ = Descriptor(ends[1]);
    SetCloseOnExec(ends[0]);
    SetCloseOnExec(ends[1]);
  }
}

Connection::Read Connection::ReadLine(std::string& line, int timeoutMs) {
  const std::int64_t deadline = NetworkNow() + std::int64_t{timeoutMs} * 1'000'000;
  while (true) {
    if (const auto taken = TakeBuffered(line)) return *taken;
    pollfd waiting[2] = {{socket_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const std::int64_t left = std::max<std::int64_t>(0, deadline - NetworkNow());
    // Rounded up, so that 0.2 ms left waits 1 ms and does not spin; a timeout of 0 stays 0 and
    // takes a single look.
    const int ready = poll(waiting, 2, static_cast<int>((left + 999'999) / 1'000'000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Read::kFailed;
    // The byte is not read here, so an interrupt lasts: later calls that find no buffered line end
    // the same way.
    if (waiting[1].revents != 0) return Read::kInterrupted;
    if (ready == 0) {
      if (NetworkNow() >= deadline) return Read::kTimedOut;
      continue;
    }
    char bytes[4096];
    const ssize_t count = recv(socket_.get(), bytes, sizeof bytes, 0);
    if (count == 0) return Read::kClosed;
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Read::kFailed;
    }
    buffer_.append(bytes, static_cast<std::size_t>(count));
    bytesReceived_ += static_cast<std::uint64_t>(count);
  }
}

// Taking the lock lets a line being sent finish first. Only the sending half is shut: the peer
// sees the end of the stream, while reading here goes on.
void Connection::EndStream() {
  std::lock_guard lock(sending_);
  ended_ = true;
  shutdown(socket_.get(), SHUT_WR);
}

// The caller must hold sending_. A false result may come after part of the line has gone out, so
// the stream cannot be carried on; the byte count and lastSent_ change only for a whole line.
bool Connection::SendLocked(std::string_view line) {
  if (ended_ || socket_.get() < 0) return false;
  const std::string text = std::string(line) + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends the
    // process by default.
    const ssize_t count = send(socket_.get(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  bytesSent_ += sent;
  lastSent_ = NetworkNow();
  return true;
}

void Connection::Interrupt() {
  const char byte = 'x';
  [[maybe_unused]] const ssize_t written = write(wakeWrite_.get(), &byte, 1);
}

// Ends the sending side, then reads and drops what still arrives until the peer closes or the time
// is up. Closing with unread bytes would make TCP send a reset, which can cost the peer the last
// lines sent to it.
void Connection::Close(int timeoutMs) {
  EndStream();
  const std::int64_t deadline = NetworkNow() + std::int64_t{timeoutMs} * 1'000'000;
  char bytes[4096];
  while (NetworkNow() < deadline) {
    pollfd waiting{socket_.get(), POLLIN, 0};
    const int wait = static_cast<int>((deadline - NetworkNow()) / 1'000'000 + 1);
    if (poll(&waiting, 1, wait) <= 0) break;
    const ssize_t count = recv(socket_.get(), bytes, sizeof bytes, 0);
    if (count <= 0) break;
    bytesReceived_ += static_cast<std::uint64_t>(count);
  }
  // A sender that gets the lock after this finds ended_ set and stops. ReadLine takes no lock, so
  // it must not be running in another thread by now.
  std::lock_guard lock(sending_);
  socket_ = Descriptor();
}

}  // namespace moonbarr
