#include "relay/server.h"

#include <atomic>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/utf8.h"
#include "relay/limits.h"
#include "relay/relay.h"

namespace moonbarr {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string_view View(beast::string_view text) {
  return {text.data(), text.size()};
}

RelayTime Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class HttpSession;
class RelaySession;

}  // namespace

std::string AddressKey(const net::ip::address& address) {
  if (address.is_v4()) return address.to_string();
  const auto v6 = address.to_v6();
  if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return net::ip::address_v6(bytes).to_string() + "/64";
}

// What the connections share. The io_context runs on several threads; each connection's
// handlers run on a strand of its own, and what they share is guarded: the relay (and the
// list of its clients) by one lock, which is held only while the relay decides, never while
// a message is sent.
struct ServerState : std::enable_shared_from_this<ServerState> {
  ServerState(net::io_context& context, ServerConfig settings, LogLine logLine)
      : io(context),
        config(std::move(settings)),
        writeLog(std::move(logLine)),
        acceptor(net::make_strand(context)),
        acceptPause(acceptor.get_executor()),
        tick(acceptor.get_executor()),
        relay(config.returnLimitNs,
              RelayHooks{[this](ClientId id) {
                           asked.push_back({id, false});
                         },
                         [this](ClientId id) {
                           asked.push_back({id, true});
                         },
                         [this](const std::string& line) { Log(line); }},
              config.page.has_value()) {}

  // Writes a log line, at most kMaxLogLinesPerSecond a second.
  void Log(const std::string& line) {
    const std::lock_guard lock(logMutex);
    const auto now = std::chrono::steady_clock::now();
    if (now - logSecond >= std::chrono::seconds(1)) {
      if (logLeftOut > 0) writeLog(std::to_string(logLeftOut) + " log lines left out");
      logSecond = now;
      logLines = 0;
      logLeftOut = 0;
    }
    if (logLines++ < kMaxLogLinesPerSecond) {
      writeLog(line);
    } else {
      ++logLeftOut;
    }
  }

  void Accept();
  void Accepted(tcp::socket socket);
  // The relay's clock, every kTickEvery.
  void Tick();
  // Runs a decision of the relay's under its lock. What the relay asks of the connections
  // meanwhile (to send, or to end) is done on each one's own strand, posted once the lock is
  // let go: waking a thread takes a call into the kernel, and every other thread would wait
  // for the lock through it.
  void Decide(const std::function<void(Relay&)>& decide);

  net::io_context& io;
  const ServerConfig config;
  const LogLine writeLog;
  tcp::acceptor acceptor;
  net::steady_timer acceptPause;
  net::steady_timer tick;
  std::atomic<bool> stopping{false};

  std::mutex countsMutex;
  // The connections open from each address, by its key.
  std::unordered_map<std::string, int> connections;

  std::mutex sessionsMutex;
  // The HTTP connections open, to close when the relay stops.
  std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> sessions;

  std::mutex relayMutex;
  Relay relay;
  // The connections the relay asked to send (or, true, to end) in the decision under way.
  std::vector<std::pair<ClientId, bool>> asked;
  // The WebSocket connections, by the relay's name for each.
  std::unordered_map<ClientId, std::weak_ptr<RelaySession>> clients;

  std::mutex logMutex;
  std::chrono::steady_clock::time_point logSecond;
  int logLines = 0;
  int logLeftOut = 0;
};

namespace {

// A connection counted against its address while it lives.
class Admission {
 public:
  Admission() = default;
  // Counts the connection, unless the address has as many as it may: then nothing.
  static std::optional<Admission> Take(const std::shared_ptr<ServerState>& state,
                                       const std::string& key) {
    const std::lock_guard lock(state->countsMutex);
    int& open = state->connections[key];
    if (open >= kMaxConnectionsPerAddress) return std::nullopt;
    ++open;
    return Admission(state, key);
  }
  Admission(Admission&& other) noexcept
      : state_(std::move(other.state_)), key_(std::move(other.key_)) {}
  Admission& operator=(Admission&&) = delete;
  ~Admission() {
    if (!state_) return;
    const std::lock_guard lock(state_->countsMutex);
    const auto found = state_->connections.find(key_);
    if (--found->second == 0) state_->connections.erase(found);
  }
  const std::string& key() const { return key_; }

 private:
  Admission(std::shared_ptr<ServerState> state, std::string key)
      : state_(std::move(state)), key_(std::move(key)) {}

  std::shared_ptr<ServerState> state_;
  std::string key_;
};

// One WebSocket connection: its messages go to the relay, and the relay's to it, one at a
// time, as the relay has them.
class RelaySession : public std::enable_shared_from_this<RelaySession> {
 public:
  RelaySession(std::shared_ptr<ServerState> state, beast::tcp_stream stream, Admission admission)
      : state_(std::move(state)), socket_(std::move(stream)), admission_(std::move(admission)) {}

  void Start(const http::request<http::empty_body>& request) {
    beast::get_lowest_layer(socket_).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHttpIdle;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    socket_.set_option(timeout);
    socket_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(http::field::server, "moonbarr-relay");
    }));
    socket_.read_message_max(kMaxMessageBytes);
    socket_.auto_fragment(false);
    socket_.text(true);
    socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
      if (error || self->state_->stopping) return;
      self->state_->Decide([&](Relay& relay) {
        self->id_ = relay.Open(self->admission_.key(), Now());
        self->state_->clients.emplace(self->id_, self->weak_from_this());
      });
      self->Read();
    });
  }

  // Sends the relay's next message for this client, unless one is on its way: then it is
  // asked for once that one has gone.
  void Pump() {
    if (ended_) return;
    if (writing_) {
      asked_ = true;
      return;
    }
    std::optional<Outgoing> next;
    {
      const std::lock_guard lock(state_->relayMutex);
      next = state_->relay.Next(id_, Now());
    }
    if (!next) return;
    writing_ = true;
    // Without more to send, nor a word of it meanwhile, the relay is not asked again: each
    // message costs one turn of its lock, which every connection's thread shares.
    asked_ = next->more;
    if (next->close) {
      ended_ = true;
      websocket::close_reason reason(next->code);
      reason.reason = next->text.substr(0, 123);
      socket_.async_close(reason, [self = shared_from_this()](beast::error_code) { self->Cut(); });
      return;
    }
    outgoing_ = std::move(next->text);
    socket_.async_write(net::buffer(outgoing_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->writing_ = false;
                          if (error) {
                            self->Cut();
                          } else if (self->asked_) {
                            self->Pump();
                          }
                        });
  }

  net::any_io_executor executor() { return socket_.get_executor(); }

  // Ends the connection at once; the read that is waiting then ends it for the relay.
  void Cut() {
    ended_ = true;
    beast::get_lowest_layer(socket_).close();
  }

 private:
  void Read() {
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      self->OnRead(error);
    });
  }

  void OnRead(beast::error_code error) {
    if (error) {
      std::string fault;
      if (error == websocket::error::message_too_big) {
        fault = "a message longer than " + std::to_string(kMaxMessageBytes) + " bytes";
      } else if (error == websocket::condition::protocol_violation) {
        fault = "a frame outside WebSocket's rules (" + error.message() + ")";
      }
      state_->Decide([&](Relay& relay) {
        state_->clients.erase(id_);
        // A relay that stops forgets its games at once.
        if (!state_->stopping) relay.Gone(id_, Now(), fault);
      });
      Cut();
      return;
    }
    const auto data = buffer_.cdata();
    state_->Decide([&](Relay& relay) {
      if (socket_.got_text()) {
        relay.Receive(id_, std::string_view(static_cast<const char*>(data.data()), data.size()),
                      Now());
      } else {
        relay.Refuse(id_, kCloseUnsupported, "a binary message, which is not in the protocol",
                     Now());
      }
    });
    buffer_.consume(buffer_.size());
    Read();
  }

  std::shared_ptr<ServerState> state_;
  websocket::stream<beast::tcp_stream> socket_;
  beast::flat_buffer buffer_;
  std::string outgoing_;  // the message being sent
  bool writing_ = false;
  bool asked_ = false;  // the relay may have more for it than the message on its way
  bool ended_ = false;  // closing or closed: nothing more is sent
  ClientId id_ = 0;
  Admission admission_;
};

// One HTTP connection: its requests, one after another, each answered from the page's
// folder or refused.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // Without an admission the connection comes through the proxy, and is counted by the
  // address its first request names.
  HttpSession(std::shared_ptr<ServerState> state, tcp::socket socket,
              std::optional<Admission> admission, std::string peer)
      : state_(std::move(state)),
        stream_(std::move(socket)),
        admission_(std::move(admission)),
        peer_(std::move(peer)) {}
  ~HttpSession() { Leave(); }

  void Start() {
    {
      const std::lock_guard lock(state_->sessionsMutex);
      state_->sessions.emplace(this, weak_from_this());
    }
    Read();
  }

  net::any_io_executor executor() { return stream_.get_executor(); }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  // Ends the connection after an answer that closes it: no more is sent, and what the
  // client still sends (the rest of an overlong request) is read and dropped for a moment,
  // since closing with unread bytes would reset the connection and could lose the answer.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLinger);
    Drain();
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    stream_.expires_after(kHttpIdle);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
      // Beast reads the request line first: while it has none, the address is too long.
      const bool inRequestLine = parser_->get().target().empty();
      Refuse(inRequestLine ? http::status::uri_too_long
                           : http::status::request_header_fields_too_large,
             true);
      return;
    }
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == net::error::operation_aborted || error == net::error::eof ||
        error == net::error::connection_reset || error == net::error::not_connected ||
        error == net::error::bad_descriptor) {
      Close();
      return;
    }
    if (error) {
      // Whatever else the parser refuses: a request line or header that is not HTTP.
      Refuse(http::status::bad_request, true);
      return;
    }
    if (!admission_) {
      const std::string key = ForwardedKey(parser_->get()["X-Forwarded-For"]);
      if (auto taken = Admission::Take(state_, key)) admission_.emplace(std::move(*taken));
      if (!admission_) {
        state_->Log("refused a connection from " + key + ": it has " +
                    std::to_string(kMaxConnectionsPerAddress) + " open");
        Refuse(http::status::too_many_requests, true);
        return;
      }
    }
    Answer(parser_->get());
  }

  void Answer(const http::request<http::empty_body>& request) {
    const std::string_view target = View(request.target());
    const bool relayPath = target.substr(0, target.find('?')) == kRelayPath;
    if (relayPath && websocket::is_upgrade(request)) {
      // The connection becomes the relay's, with its count against its address.
      Leave();
      std::make_shared<RelaySession>(state_, std::move(stream_), std::move(*admission_))
          ->Start(request);
      return;
    }
    if (relayPath) {
      http::response<http::string_body> response = Text(http::status::upgrade_required);
      response.set(http::field::upgrade, "websocket");
      Send(std::move(response), !request.keep_alive());
      return;
    }
    const bool head = request.method() == http::verb::head;
    if (request.method() != http::verb::get && !head) {
      http::response<http::string_body> response = Text(http::status::method_not_allowed);
      response.set(http::field::allow, "GET, HEAD");
      Send(std::move(response), !request.keep_alive());
      return;
    }
    if (!state_->config.page) {
      Refuse(http::status::not_found, !request.keep_alive());
      return;
    }
    const PageLookup lookup = state_->config.page->Find(
        View(request.target()), View(request[http::field::accept_encoding]));
    if (lookup.status != 200) {
      Refuse(static_cast<http::status>(lookup.status),
             lookup.status == 400 || !request.keep_alive());
      return;
    }
    const PageFile& file = lookup.file;
    const auto headers = [&](auto& response) {
      Common(response);
      response.set(http::field::content_type, file.type);
      response.set(http::field::cache_control,
                   beast::string_view(kPageCacheControl.data(), kPageCacheControl.size()));
      response.set(http::field::etag, file.etag);
      response.set(http::field::vary, "Accept-Encoding");
      if (!file.encoding.empty()) response.set(http::field::content_encoding, file.encoding);
    };
    if (EtagMatches(View(request[http::field::if_none_match]), file.etag)) {
      http::response<http::empty_body> response{http::status::not_modified, request.version()};
      headers(response);
      Send(std::move(response), !request.keep_alive());
      return;
    }
    if (head) {
      http::response<http::empty_body> response{http::status::ok, request.version()};
      headers(response);
      response.content_length(file.size);
      Send(std::move(response), !request.keep_alive());
      return;
    }
    http::file_body::value_type body;
    beast::error_code error;
    body.open(file.path.c_str(), beast::file_mode::scan, error);
    if (error) {
      Refuse(http::status::not_found, !request.keep_alive());
      return;
    }
    http::response<http::file_body> response{http::status::ok, request.version()};
    headers(response);
    response.body() = std::move(body);
    response.prepare_payload();
    Send(std::move(response), !request.keep_alive());
  }

  template <class Response>
  static void Common(Response& response) {
    response.set(http::field::server, "moonbarr-relay");
    response.set("X-Content-Type-Options", "nosniff");
  }

  static http::response<http::string_body> Text(http::status status) {
    http::response<http::string_body> response{status, 11};
    Common(response);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::to_string(static_cast<int>(status)) + " " +
                      std::string(View(http::obsolete_reason(status))) + "\n";
    response.prepare_payload();
    return response;
  }

  void Refuse(http::status status, bool close) { Send(Text(status), close); }

  template <class Body>
  void Send(http::response<Body>&& response, bool close) {
    response.keep_alive(!close);
    auto held = std::make_shared<http::response<Body>>(std::move(response));
    response_ = held;
    stream_.expires_after(kHttpIdle);
    http::async_write(stream_, *held,
                      [self = shared_from_this(), close](beast::error_code error, std::size_t) {
                        self->response_.reset();
                        if (error) {
                          self->Close();
                        } else if (close) {
                          self->Linger();
                        } else {
                          self->Read();
                        }
                      });
  }

  void Drain() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) {
                                self->Close();
                              } else {
                                self->Drain();
                              }
                            });
  }

  void Leave() {
    const std::lock_guard lock(state_->sessionsMutex);
    state_->sessions.erase(this);
  }

  // The key of the address the proxy saw: the last of X-Forwarded-For, the one it added.
  std::string ForwardedKey(beast::string_view forwarded) const {
    std::string_view last = View(forwarded);
    last = last.substr(last.rfind(',') == std::string_view::npos ? 0 : last.rfind(',') + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    beast::error_code error;
    const auto address = net::ip::make_address(std::string(last), error);
    return error ? peer_ : AddressKey(address);
  }

  std::shared_ptr<ServerState> state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  char scratch_[512];
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::shared_ptr<void> response_;  // the answer being written
  std::optional<Admission> admission_;
  const std::string peer_;  // the key of the connection's own address
};

}  // namespace

void ServerState::Decide(const std::function<void(Relay&)>& decide) {
  std::vector<std::pair<std::shared_ptr<RelaySession>, bool>> told;
  {
    const std::lock_guard lock(relayMutex);
    decide(relay);
    for (const auto& [id, cut] : asked) {
      const auto found = clients.find(id);
      if (found == clients.end()) continue;
      if (auto session = found->second.lock()) told.emplace_back(std::move(session), cut);
    }
    asked.clear();
  }
  for (auto& [session, cut] : told) {
    if (cut) {
      net::post(session->executor(), [session] { session->Cut(); });
    } else {
      net::post(session->executor(), [session] { session->Pump(); });
    }
  }
}

void ServerState::Tick() {
  tick.expires_after(kTickEvery);
  tick.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || self->stopping) return;
    self->Decide([](Relay& relay) { relay.Tick(Now()); });
    self->Tick();
  });
}

void ServerState::Accept() {
  // Each connection's socket on a strand of its own.
  acceptor.async_accept(net::make_strand(io), [self = shared_from_this()](beast::error_code error,
                                                                          tcp::socket socket) {
    if (self->stopping) return;
    if (error == net::error::no_descriptors || error == net::error::no_buffer_space ||
        error == net::error::no_memory) {
      // Out of descriptors: wait a moment for some to be freed rather than spin.
      self->Log("cannot take a connection: " + error.message());
      self->acceptPause.expires_after(std::chrono::milliseconds(100));
      self->acceptPause.async_wait([self](beast::error_code waited) {
        if (!waited && !self->stopping) self->Accept();
      });
      return;
    }
    if (!error) self->Accepted(std::move(socket));
    self->Accept();
  });
}

void ServerState::Accepted(tcp::socket socket) {
  beast::error_code error;
  const auto peer = socket.remote_endpoint(error);
  if (error) return;
  // Each line goes out at once, not held back to fill a packet.
  socket.set_option(tcp::no_delay(true), error);
  const std::string key = AddressKey(peer.address());
  // A connection through the proxy is counted when its request says whose it is.
  if (config.proxied && peer.address().is_loopback()) {
    std::make_shared<HttpSession>(shared_from_this(), std::move(socket), std::nullopt, key)
        ->Start();
    return;
  }
  auto admission = Admission::Take(shared_from_this(), key);
  if (!admission) {
    Log("refused a connection from " + key + ": it has " +
        std::to_string(kMaxConnectionsPerAddress) + " open");
    return;
  }
  std::make_shared<HttpSession>(shared_from_this(), std::move(socket), std::move(admission), key)
      ->Start();
}

Server::Server(net::io_context& io, ServerConfig config, LogLine log)
    : state_(std::make_shared<ServerState>(io, std::move(config), std::move(log))) {}

Server::~Server() {
  Stop();
}

bool Server::Listen(std::string& error) {
  const tcp::endpoint& at = state_->config.listen;
  beast::error_code failed;
  auto& acceptor = state_->acceptor;
  acceptor.open(at.protocol(), failed);
  if (!failed) acceptor.set_option(net::socket_base::reuse_address(true), failed);
  // [::] takes IPv4 connections too.
  if (!failed && at.address().is_v6()) acceptor.set_option(net::ip::v6_only(false), failed);
  if (!failed) acceptor.bind(at, failed);
  if (!failed) acceptor.listen(net::socket_base::max_listen_connections, failed);
  if (failed) {
    beast::error_code ignored;
    acceptor.close(ignored);
    const bool v6 = at.address().is_v6();
    error = "cannot listen on " + std::string(v6 ? "[" : "") + at.address().to_string() +
            (v6 ? "]" : "") + ":" + std::to_string(at.port()) + ": " + failed.message();
    return false;
  }
  state_->Accept();
  state_->Tick();
  return true;
}

std::uint16_t Server::port() const {
  beast::error_code error;
  return state_->acceptor.local_endpoint(error).port();
}

void Server::Stop() {
  if (state_->stopping.exchange(true)) return;
  if (state_->acceptor.is_open()) {
    const std::lock_guard lock(state_->relayMutex);
    state_->Log("stopping with " + std::to_string(state_->relay.games()) + " games and " +
                std::to_string(state_->relay.clients()) + " clients");
  }
  net::post(state_->acceptor.get_executor(), [state = state_] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->acceptPause.cancel();
    state->tick.cancel();
  });
  // Each connection is closed on its own strand.
  std::vector<std::shared_ptr<HttpSession>> open;
  {
    const std::lock_guard lock(state_->sessionsMutex);
    for (const auto& [session, weak] : state_->sessions) {
      if (auto held = weak.lock()) open.push_back(std::move(held));
    }
  }
  for (const auto& session : open) net::post(session->executor(), [session] { session->Close(); });
  std::vector<std::shared_ptr<RelaySession>> clients;
  {
    const std::lock_guard lock(state_->relayMutex);
    for (const auto& [id, weak] : state_->clients) {
      if (auto held = weak.lock()) clients.push_back(std::move(held));
    }
  }
  for (const auto& client : clients) net::post(client->executor(), [client] { client->Cut(); });
}

}  // namespace moonbarr
