// The relay's one port: HTTP, where the web page's files are served, and WebSocket at
// kRelayPath, where games are paired and their lines carried. One thread runs it all on an
// Asio io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "relay/page_folder.h"

namespace moonbarr {

// Where WebSocket connections are taken.
inline constexpr std::string_view kRelayPath = "/relay";

struct ServerConfig {
  boost::asio::ip::tcp::endpoint listen;
  std::optional<PageFolder> page;  // the page's files, or none served
  std::int64_t returnLimitNs = 0;  // how long a dropped player's seat waits
  // Connections from the loopback address come through a reverse proxy, which names each
  // client's address last in X-Forwarded-For.
  bool proxied = false;
};

struct ServerState;

// Writes one log line (without its line feed).
using LogLine = std::function<void(const std::string& line)>;

// The key an address is counted by: the address itself, an IPv4 one mapped into IPv6 as
// IPv4, an IPv6 one by its /64.
std::string AddressKey(const boost::asio::ip::address& address);

class Server {
 public:
  Server(boost::asio::io_context& io, ServerConfig config, LogLine log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the port and starts taking connections. On failure returns false and says why.
  bool Listen(std::string& error);
  // The port listened on, also when any free one was asked for.
  std::uint16_t port() const;
  // Takes no more connections and closes those open; the io_context then runs out of work.
  void Stop();

 private:
  std::shared_ptr<ServerState> state_;
};

}  // namespace moonbarr
