// The connection on Winsock: the same listener, connection and lines as on POSIX sockets.
// A socket handle is kept in the descriptor's int, which holds it whole: Windows keeps its
// handles within 32 bits so that 32-bit programs can share them. Where POSIX wakes a reader
// with a pipe, Windows' poll takes sockets only: a connected pair on the loopback address.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "machine/utf8.h"
#include "network/connection.h"
#include "network/protocol.h"
#include "sockets.h"

namespace moonbarr {

using namespace sockets;

namespace {

SOCKET Handle(int fd) {
  return static_cast<SOCKET>(fd);
}

int Fd(SOCKET socket) {
  return static_cast<int>(socket);
}

// Winsock is started once, before the first socket, and stays until the program ends.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) WSASetLastError(WSASYSNOTREADY);
}

// Windows' words for a socket error, without the full stop and line end it adds.
std::string ErrorText(int error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 ? std::string(text, length) : "";
  LocalFree(text);
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "socket error " + std::to_string(error) : words;
}

std::string SystemError() {
  return ErrorText(WSAGetLastError());
}

void SetBlocking(int fd, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  ioctlsocket(Handle(fd), FIONBIO, &nonBlocking);
}

// No program the game starts inherits its sockets.
void KeepFromChildren(int fd) {
  SetHandleInformation(reinterpret_cast<HANDLE>(Handle(fd)), HANDLE_FLAG_INHERIT, 0);
}

Descriptor NewSocket(int family) {
  StartWinsock();
  Descriptor socket(Fd(::socket(family, SOCK_STREAM, IPPROTO_TCP)));
  if (socket.get() >= 0) KeepFromChildren(socket.get());
  return socket;
}

// A socket bound to the address and listening, or an invalid one with the error set.
Descriptor ListenOn(const sockaddr* address, int length, int family) {
  Descriptor socket = NewSocket(family);
  if (socket.get() < 0) return socket;
  // No other program may take the port while the game listens on it.
  const BOOL yes = TRUE;
  const DWORD no = 0;
  setsockopt(Handle(socket.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&yes), sizeof yes);
  // One socket for IPv6 and IPv4 alike, where the system allows it.
  if (family == AF_INET6) {
    setsockopt(Handle(socket.get()), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&no),
               sizeof no);
  }
  if (bind(Handle(socket.get()), address, length) != 0 ||
      listen(Handle(socket.get()), kBacklog) != 0) {
    const int error = WSAGetLastError();
    socket = Descriptor();
    WSASetLastError(error);
  }
  return socket;
}

// Waits at most timeoutMs for one of the sockets to have something to read; the number of
// those that have, or SOCKET_ERROR.
int AwaitReading(std::vector<WSAPOLLFD>& sockets, int timeoutMs) {
  for (WSAPOLLFD& socket : sockets) {
    socket.events = POLLRDNORM;
    socket.revents = 0;
  }
  return WSAPoll(sockets.data(), static_cast<ULONG>(sockets.size()), timeoutMs);
}

// Two sockets connected to each other on the loopback address: a byte sent on the second
// wakes a wait on the first.
bool WakePair(Descriptor& reading, Descriptor& writing) {
  Descriptor listener = NewSocket(AF_INET);
  if (listener.get() < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(Handle(listener.get()), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(Handle(listener.get()), 1) != 0 ||
      getsockname(Handle(listener.get()), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  Descriptor writer = NewSocket(AF_INET);
  if (writer.get() < 0 ||
      connect(Handle(writer.get()), reinterpret_cast<sockaddr*>(&address), length) != 0) {
    return false;
  }
  // The one connection taken must be the writer's, not another program's.
  sockaddr_in writerAddress{};
  int writerLength = sizeof writerAddress;
  getsockname(Handle(writer.get()), reinterpret_cast<sockaddr*>(&writerAddress), &writerLength);
  sockaddr_in peer{};
  int peerLength = sizeof peer;
  Descriptor reader(
      Fd(accept(Handle(listener.get()), reinterpret_cast<sockaddr*>(&peer), &peerLength)));
  if (reader.get() < 0 || peer.sin_port != writerAddress.sin_port) return false;
  KeepFromChildren(reader.get());
  const BOOL yes = TRUE;
  setsockopt(Handle(writer.get()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
             sizeof yes);
  reading = std::move(reader);
  writing = std::move(writer);
  return true;
}

}  // namespace

std::string sockets::LookupError(int code) {
  return ErrorText(code);
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) closesocket(Handle(fd_));
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) closesocket(Handle(fd_));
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
    const int failed = WSAGetLastError();
    if (listener.socket_.get() < 0 && (failed == WSAEAFNOSUPPORT || failed == WSAEADDRNOTAVAIL)) {
      sockaddr_in any4{};
      any4.sin_family = AF_INET;
      any4.sin_addr.s_addr = htonl(INADDR_ANY);
      any4.sin_port = htons(at.port);
      listener.socket_ = ListenOn(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET);
    }
  } else {
    StartWinsock();
    AddressList addresses;
    if (!Resolve(at, AI_PASSIVE, addresses, error)) return std::nullopt;
    for (const addrinfo* a = addresses.list; a && listener.socket_.get() < 0; a = a->ai_next) {
      listener.socket_ = ListenOn(a->ai_addr, static_cast<int>(a->ai_addrlen), a->ai_family);
    }
  }
  if (listener.socket_.get() < 0) {
    error = "cannot listen on " + Named(at) + ": " + SystemError();
    return std::nullopt;
  }
  sockaddr_storage bound{};
  int length = sizeof bound;
  getsockname(Handle(listener.socket_.get()), reinterpret_cast<sockaddr*>(&bound), &length);
  listener.port_ =
      ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return listener;
}

std::optional<Descriptor> Listener::Take(int timeoutMs, std::string& peer, std::string& error) {
  std::vector<WSAPOLLFD> waiting{{Handle(socket_.get()), 0, 0}};
  const int ready = AwaitReading(waiting, timeoutMs);
  if (ready == 0) return std::nullopt;
  if (ready > 0) {
    sockaddr_storage address{};
    int length = sizeof address;
    Descriptor socket(
        Fd(accept(Handle(socket_.get()), reinterpret_cast<sockaddr*>(&address), &length)));
    if (socket.get() >= 0) {
      KeepFromChildren(socket.get());
      peer = NumericAddress(reinterpret_cast<sockaddr*>(&address), length);
      return socket;
    }
    // A connection the caller dropped before it was taken is no reason to stop.
    const int failed = WSAGetLastError();
    if (failed == WSAECONNRESET || failed == WSAECONNABORTED || failed == WSAEINTR ||
        failed == WSAEWOULDBLOCK) {
      return std::nullopt;
    }
  }
  error = "cannot take a player's connection: " + SystemError();
  return std::nullopt;
}

void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from, int timeoutMs) {
  std::vector<WSAPOLLFD> waiting{{Handle(listener.socket_.get()), 0, 0}};
  for (const Connection* connection : from) {
    waiting.push_back({Handle(connection->socket_.get()), 0, 0});
  }
  AwaitReading(waiting, timeoutMs);
}

std::optional<Descriptor> Connect(const Endpoint& to, const StopCheck& stop, std::string& error) {
  StartWinsock();
  AddressList addresses;
  if (!Resolve(to, 0, addresses, error)) return std::nullopt;
  const std::int64_t deadline = NetworkNow() + kSilenceNs;
  int failure = WSAETIMEDOUT;
  for (const addrinfo* a = addresses.list; a; a = a->ai_next) {
    Descriptor socket = NewSocket(a->ai_family);
    if (socket.get() < 0) {
      failure = WSAGetLastError();
      continue;
    }
    SetBlocking(socket.get(), false);
    if (connect(Handle(socket.get()), a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
      failure = WSAGetLastError();
      continue;
    }
    // Waits until the connection is made (the socket is writable) or refused (select marks
    // it failed), the time is up or stop says so.
    int result = WSAETIMEDOUT;
    while (NetworkNow() < deadline) {
      if (stop()) return std::nullopt;
      fd_set made;
      fd_set refused;
      FD_ZERO(&made);
      FD_ZERO(&refused);
      FD_SET(Handle(socket.get()), &made);
      FD_SET(Handle(socket.get()), &refused);
      const auto waitMs =
          std::min<std::int64_t>(kStopCheckMs, (deadline - NetworkNow()) / 1'000'000 + 1);
      timeval wait{0, static_cast<long>(waitMs * 1000)};
      if (select(0, nullptr, &made, &refused, &wait) <= 0) continue;
      if (FD_ISSET(Handle(socket.get()), &made)) {
        result = 0;
      } else {
        int length = sizeof result;
        getsockopt(Handle(socket.get()), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result),
                   &length);
        if (result == 0) result = WSAECONNREFUSED;
      }
      break;
    }
    if (result == 0) {
      SetBlocking(socket.get(), true);
      return socket;
    }
    failure = result;
  }
  error = "cannot connect to " + Named(to) + ": " + ErrorText(failure);
  return std::nullopt;
}

Connection::Connection(Descriptor socket, std::int64_t sendLimitNs)
    : socket_(std::move(socket)), lastSent_(NetworkNow()) {
  const BOOL yes = TRUE;
  // A key goes out at once, not when the last one is acknowledged.
  setsockopt(Handle(socket_.get()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
             sizeof yes);
  // A peer that stops reading cannot hold a sender for longer than it may stay silent.
  const auto limitMs = static_cast<DWORD>(sendLimitNs / 1'000'000);
  setsockopt(Handle(socket_.get()), SOL_SOCKET, SO_SNDTIMEO,
             reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
  WakePair(wakeRead_, wakeWrite_);
}

Connection::Read Connection::ReadLine(std::string& line, int timeoutMs) {
  const std::int64_t deadline = NetworkNow() + std::int64_t{timeoutMs} * 1'000'000;
  while (true) {
    if (const auto taken = TakeBuffered(line)) return *taken;
    std::vector<WSAPOLLFD> waiting{{Handle(socket_.get()), 0, 0}};
    if (wakeRead_.get() >= 0) waiting.push_back({Handle(wakeRead_.get()), 0, 0});
    const std::int64_t left = std::max<std::int64_t>(0, deadline - NetworkNow());
    const int ready = AwaitReading(waiting, static_cast<int>((left + 999'999) / 1'000'000));
    if (ready < 0 && WSAGetLastError() == WSAEINTR) continue;
    if (ready < 0) return Read::kFailed;
    if (waiting.size() > 1 && waiting[1].revents != 0) return Read::kInterrupted;
    if (ready == 0) {
      if (NetworkNow() >= deadline) return Read::kTimedOut;
      continue;
    }
    char bytes[4096];
    const int count = recv(Handle(socket_.get()), bytes, sizeof bytes, 0);
    if (count == 0) return Read::kClosed;
    if (count < 0) {
      const int failed = WSAGetLastError();
      if (failed == WSAEINTR || failed == WSAEWOULDBLOCK) continue;
      return Read::kFailed;
    }
    buffer_.append(bytes, static_cast<std::size_t>(count));
    bytesReceived_ += static_cast<std::uint64_t>(count);
  }
}

void Connection::EndStream() {
  std::lock_guard lock(sending_);
  ended_ = true;
  shutdown(Handle(socket_.get()), SD_SEND);
}

bool Connection::SendLocked(std::string_view line) {
  if (ended_ || socket_.get() < 0) return false;
  const std::string text = std::string(line) + "\n";
  std::size_t sent = 0;
  while (sent < text.size()) {
    const int count =
        send(Handle(socket_.get()), text.data() + sent, static_cast<int>(text.size() - sent), 0);
    if (count < 0 && WSAGetLastError() == WSAEINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  bytesSent_ += sent;
  lastSent_ = NetworkNow();
  return true;
}

void Connection::Interrupt() {
  const char byte = 'x';
  send(Handle(wakeWrite_.get()), &byte, 1, 0);
}

void Connection::Close(int timeoutMs) {
  EndStream();
  const std::int64_t deadline = NetworkNow() + std::int64_t{timeoutMs} * 1'000'000;
  char bytes[4096];
  while (NetworkNow() < deadline) {
    std::vector<WSAPOLLFD> waiting{{Handle(socket_.get()), 0, 0}};
    const int wait = static_cast<int>((deadline - NetworkNow()) / 1'000'000 + 1);
    if (AwaitReading(waiting, wait) <= 0) break;
    const int count = recv(Handle(socket_.get()), bytes, sizeof bytes, 0);
    if (count <= 0) break;
    bytesReceived_ += static_cast<std::uint64_t>(count);
  }
  std::lock_guard lock(sending_);
  socket_ = Descriptor();
}

}  // namespace moonbarr
