// TCP over POSIX sockets for the network game: a listener on one port, a connection made
// to a host, and the lines of a connection, read within the protocol's bounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/command_line.h"
#include "network/protocol.h"

namespace moonbarr {

// Whether to give up a wait: asked every few tenths of a second while a wait lasts.
using StopCheck = std::function<bool()>;

// A file descriptor, closed with its owner.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  int get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

class Connection;

// The socket a host listens on: every address of the machine (IPv6 and IPv4 at once where
// the system allows) or the one an endpoint names.
class Listener {
 public:
  // On failure returns nothing and says why in one line.
  static std::optional<Listener> Open(const Endpoint& at, std::string& error);
  // The port it listens on, also when the endpoint asked for any free one.
  std::uint16_t port() const { return port_; }
  // Waits for a connection until stop says so (then returns nothing, error empty) or the
  // system fails (error says). peer is the caller's numeric address.
  std::optional<Descriptor> Accept(const StopCheck& stop, std::string& peer, std::string& error);
  // A connection waiting to be taken, waiting at most timeoutMs for one; nothing when none
  // came (error empty) or the system fails (error says).
  std::optional<Descriptor> Take(int timeoutMs, std::string& peer, std::string& error);

 private:
  friend void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from,
                       int timeoutMs);

  Descriptor socket_;
  std::uint16_t port_ = 0;
};

// Connects to a host, trying each of its addresses within kSilenceNs. Returns nothing when
// stop says so (error empty) or on failure (error says).
std::optional<Descriptor> Connect(const Endpoint& to, const StopCheck& stop, std::string& error);

// The line-based talk over a connected socket. Lines are sent whole from any thread; one
// thread reads.
class Connection {
 public:
  // A send waits at most sendLimitNs for a peer that does not read.
  explicit Connection(Descriptor socket, std::int64_t sendLimitNs = kSilenceNs);

  enum class Read { kLine, kClosed, kTooLong, kFailed, kTimedOut, kInterrupted };
  // The next line, without its line feed, waiting at most timeoutMs for it. A line longer
  // than kMaxLineBytes is kTooLong; Interrupt ends the wait with kInterrupted.
  Read ReadLine(std::string& line, int timeoutMs);
  // Sends the line and its line feed; false when the connection is broken or its last line
  // has gone.
  bool Send(std::string_view line);
  // Sends the line as the last: no line goes out after it. False, and nothing sent, when the
  // last line has gone already.
  bool SendLast(std::string_view line);
  // No more lines go out.
  void EndSending();
  // No more lines go out, and the other side reads the end of the stream.
  void EndStream();
  // Ends a wait in ReadLine, from another thread, now or at its next start.
  void Interrupt();
  // No more lines go out; the other side reads the end of the stream. Then what the other
  // side still sends is read and dropped until it closes too, for at most timeoutMs: a
  // socket closed with unread bytes would reset the connection, and the other side might
  // lose the last line sent to it.
  void Close(int timeoutMs);

  // Whether bytes of a line have come that is not yet whole. The reading thread's.
  bool midLine() const { return !buffer_.empty(); }
  std::int64_t lastSent() const { return lastSent_; }
  std::uint64_t bytesSent() const { return bytesSent_; }
  std::uint64_t bytesReceived() const { return bytesReceived_; }

 private:
  friend void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from,
                       int timeoutMs);
  bool SendLocked(std::string_view line);

  Descriptor socket_;
  Descriptor wakeRead_;
  Descriptor wakeWrite_;
  std::string buffer_;  // read and not yet a whole line
  std::mutex sending_;
  bool ended_ = false;  // under sending_: the last line has gone
  std::atomic<std::int64_t> lastSent_;
  std::atomic<std::uint64_t> bytesSent_{0};
  std::atomic<std::uint64_t> bytesReceived_{0};
};

// Waits at most timeoutMs until the listener has a connection to take or one of the
// connections has something to read: bytes, or the end of its stream.
void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from, int timeoutMs);

// The monotonic clock the connection's waits are measured on, in nanoseconds.
std::int64_t NetworkNow();

}  // namespace moonbarr
