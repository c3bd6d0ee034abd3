// The lines of a network game over whatever carries them (LineLink), and TCP over POSIX
// sockets: a listener on one port, a connection made to a host, and the lines of a
// connection, read within the protocol's bounds.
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

// The lines of a network game as they travel, whatever carries them: a TCP connection, one
// line after another, or a WebSocket through a relay, one message a line. Lines are sent
// whole from any thread; one thread reads.
class LineLink {
 public:
  virtual ~LineLink() = default;

  enum class Read { kLine, kClosed, kTooLong, kFailed, kTimedOut, kInterrupted };
  // The next line, without its line feed, waiting at most timeoutMs for it. A line longer
  // than kMaxLineBytes is kTooLong; Interrupt ends the wait with kInterrupted.
  virtual Read ReadLine(std::string& line, int timeoutMs) = 0;
  // Sends the line; false when the link is broken or its last line has gone.
  virtual bool Send(std::string_view line) = 0;
  // Sends the line as the last: no line goes out after it. False, and nothing sent, when the
  // last line has gone already.
  virtual bool SendLast(std::string_view line) = 0;
  // No more lines go out.
  virtual void EndSending() = 0;
  // Ends a wait in ReadLine, from another thread, now or at its next start.
  virtual void Interrupt() = 0;
  // No more lines go out, and the other side is told the end; what it still sends is read
  // and dropped until it closes too, for at most timeoutMs, so that the last line sent to it
  // is not lost.
  virtual void Close(int timeoutMs) = 0;

  // Whether part of a line has come that is not yet whole. The reading thread's.
  virtual bool midLine() const = 0;
  virtual std::int64_t lastSent() const = 0;
  virtual std::uint64_t bytesSent() const = 0;
  virtual std::uint64_t bytesReceived() const = 0;
};

// The line-based talk over a connected socket, each line ending in a line feed.
class Connection final : public LineLink {
 public:
  // A send waits at most sendLimitNs for a peer that does not read.
  explicit Connection(Descriptor socket, std::int64_t sendLimitNs = kSilenceNs);

  Read ReadLine(std::string& line, int timeoutMs) override;
  bool Send(std::string_view line) override;
  bool SendLast(std::string_view line) override;
  void EndSending() override;
  // No more lines go out, and the other side reads the end of the stream.
  void EndStream();
  void Interrupt() override;
  // A socket closed with unread bytes would reset the connection: what the other side still
  // sends is read until it closes.
  void Close(int timeoutMs) override;

  bool midLine() const override { return !buffer_.empty(); }
  std::int64_t lastSent() const override { return lastSent_; }
  std::uint64_t bytesSent() const override { return bytesSent_; }
  std::uint64_t bytesReceived() const override { return bytesReceived_; }

 private:
  friend void AwaitAny(const Listener& listener, const std::vector<const Connection*>& from,
                       int timeoutMs);
  // The first whole line of what was read, or that no line can end within the limit;
  // nothing while the buffer holds only the start of a line. The same on every system.
  std::optional<Read> TakeBuffered(std::string& line);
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
