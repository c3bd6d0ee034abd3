// A client of the relay's WebSocket for the tests, on an io_context of its own: each call
// waits, at most as long as it is given (a minute unless told), for what it asks.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace moonbarr::test {

inline constexpr std::chrono::milliseconds kCeiling = std::chrono::minutes(1);

class WsClient {
 public:
  // Connects from the loopback address `from` (127.0.0.1 unless told: each address of
  // 127.0.0.0/8 is one of this machine's) to the relay at /relay on the port; a proxy's
  // X-Forwarded-For header, when given, goes with the request.
  explicit WsClient(std::uint16_t port, const std::string& from = "127.0.0.1",
                    const std::string& forwardedFor = "");
  bool ok() const { return connected_; }

  void Send(const std::string& text);
  void SendBinary(const std::string& bytes);
  // Bytes written as they are on the connection, below WebSocket: malformed frames.
  void SendRaw(const std::string& bytes);
  // Ends the TCP connection without a word.
  void Vanish();

  // The next text message, or nothing when none comes within the ceiling or the connection
  // closes first (closed() then says so).
  std::optional<std::string> Next(std::chrono::milliseconds ceiling = kCeiling);
  // The text messages until the relay closes the connection (within the ceiling).
  std::vector<std::string> UntilClosed(std::chrono::milliseconds ceiling = kCeiling);
  bool closed() const { return closed_; }
  // The close the relay sent: its code (0 for none) and reason.
  int closeCode() const { return closeCode_; }
  const std::string& closeReason() const { return closeReason_; }

 private:
  void Read();
  // Runs the io_context until done says so or the ceiling passes.
  template <class Done>
  void RunUntil(Done done, std::chrono::milliseconds ceiling);

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> received_;
  bool connected_ = false;
  bool closed_ = false;
  int closeCode_ = 0;
  std::string closeReason_;
};

// A WebSocket frame from a client, masked as a client's must be unless told otherwise:
// fin, the three reserved bits (rsv), the opcode and the payload.
std::string ClientFrame(int opcode, const std::string& payload, bool fin = true, int rsv = 0,
                        bool masked = true);

}  // namespace moonbarr::test
