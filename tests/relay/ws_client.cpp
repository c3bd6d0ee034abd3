/*
 * Drives a Beast WebSocket from plain sequential test code by turning asynchronous operations into
 * blocking calls. A call starts its operation, then runs the io_context in RunUntil until a
 * handler sets a flag or the time is up, so handlers run only inside such calls. After the
 * handshake one read is kept pending; it fills received_ and at the end sets closed_, and Next,
 * UntilClosed and Vanish wait on these two. ClientFrame needs no connection: it builds frame bytes
 * by hand, which SendRaw can put on the wire.
 */
#include "ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace moonbarr::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

template <class Done>
void WsClient::RunUntil(Done done, std::chrono::milliseconds ceiling) {
  const auto until = std::chrono::steady_clock::now() + ceiling;
  // An io_context that has run out of work stays stopped, and would run no handler in a later call
  // without this.
  io_.restart();
  while (!done() && std::chrono::steady_clock::now() < until) io_.run_one_until(until);
}

WsClient::WsClient(std::uint16_t port, const std::string& from, const std::string& forwardedFor)
    : socket_(io_) {
  if (!forwardedFor.empty()) {
    socket_.set_option(
        websocket::stream_base::decorator([forwardedFor](websocket::request_type& request) {
          request.set("X-Forwarded-For", forwardedFor);
        }));
  }
  auto& tcpSocket = beast::get_lowest_layer(socket_).socket();
  beast::error_code error;
  // Opened and bound before connecting, because the source address must be fixed by then; port 0
  // lets the system pick a free one. On failure connected_ stays false, which ok() reports.
  tcpSocket.open(tcp::v4(), error);
  if (!error) tcpSocket.bind(tcp::endpoint(net::ip::make_address(from), 0), error);
  if (error) return;
  bool done = false;
  beast::get_lowest_layer(socket_).async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code connect) {
        if (connect) {
          done = true;
          return;
        }
        socket_.async_handshake("127.0.0.1", "/relay", [&](beast::error_code handshake) {
          done = true;
          connected_ = !handshake;
        });
      });
  RunUntil([&] { return done; }, kCeiling);
  if (connected_) Read();
}

void WsClient::Read() {
  socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
    if (error) {
      closed_ = true;
      // Any error ends the reading, but only a WebSocket close leaves a code and a reason.
      if (error == websocket::error::closed) {
        closeCode_ = socket_.reason().code;
        closeReason_ = std::string(socket_.reason().reason.c_str());
      }
      return;
    }
    received_.push_back(beast::buffers_to_string(buffer_.data()));
    // async_read appends to the buffer, so without this the next message would begin with the old
    // one.
    buffer_.consume(buffer_.size());
    Read();
  });
}

void WsClient::Send(const std::string& text) {
  bool done = false;
  socket_.text(true);
  socket_.async_write(net::buffer(text), [&](beast::error_code, std::size_t) { done = true; });
  RunUntil([&] { return done; }, kCeiling);
}

void WsClient::SendBinary(const std::string& bytes) {
  bool done = false;
  socket_.binary(true);
  socket_.async_write(net::buffer(bytes), [&](beast::error_code, std::size_t) { done = true; });
  RunUntil([&] { return done; }, kCeiling);
  socket_.text(true);
}

void WsClient::SendRaw(const std::string& bytes) {
  bool done = false;
  net::async_write(beast::get_lowest_layer(socket_).socket(), net::buffer(bytes),
                   [&](beast::error_code, std::size_t) { done = true; });
  RunUntil([&] { return done; }, kCeiling);
}

void WsClient::Vanish() {
  // Closing the socket cancels the pending read, whose handler then sets closed_.
  beast::get_lowest_layer(socket_).close();
  RunUntil([&] { return closed_; }, kCeiling);
}

std::optional<std::string> WsClient::Next(std::chrono::milliseconds ceiling) {
  // Messages queued before a close are still handed out after it, one per call.
  RunUntil([&] { return !received_.empty() || closed_; }, ceiling);
  if (received_.empty()) return std::nullopt;
  std::string text = std::move(received_.front());
  received_.pop_front();
  return text;
}

std::vector<std::string> WsClient::UntilClosed(std::chrono::milliseconds ceiling) {
  RunUntil([&] { return closed_; }, ceiling);
  std::vector<std::string> texts(received_.begin(), received_.end());
  received_.clear();
  return texts;
}

std::string ClientFrame(int opcode, const std::string& payload, bool fin, int rsv, bool masked) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0) | (rsv << 4) | opcode);
  const char mask = masked ? static_cast<char>(0x80) : 0;
  // A length below 126 sits in the second byte itself. Up to 65535 that byte holds 126 and two
  // bytes follow, high byte first: 300 gives 126, 0x01, 0x2C. Longer payloads use 127 and eight
  // bytes.
  if (payload.size() < 126) {
    frame += static_cast<char>(mask | static_cast<char>(payload.size()));
  } else if (payload.size() < 65536) {
    frame += static_cast<char>(mask | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xff);
  } else {
    frame += static_cast<char>(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame += static_cast<char>((payload.size() >> shift) & 0xff);
    }
  }
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  if (masked) frame.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  }
  return frame;
}

}  // namespace moonbarr::test
