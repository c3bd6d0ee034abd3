/*
 * Carries lines over a WebSocket, one text message to a line. ConnectRelay picks TCP or TLS, and
 * Connect runs the lookup and the handshakes on the caller's thread before it starts the link's
 * own. After that, sends are posted to the link's thread and written one at a time, while each
 * finished read starts the next and fills the queue that ReadLine empties. What the threads share
 * is atomic or under the mutex. Close lets queued lines go out before it ends the thread.
 */
#include "network/relay_link.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#ifdef _WIN32
#include <wincrypt.h>
#endif

namespace moonbarr {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// What may wait to be sent, at most: a relay that takes nothing for so long is lost.
constexpr std::size_t kMostUnsent = 64 * 1024;

// A WebSocket to the relay over the next layer, TCP or TLS over TCP. Everything that
// touches the socket runs on the link's own thread; the game's threads hand it lines and
// take the lines it has read.
template <class NextLayer>
class RelayLink final : public LineLink {
 public:
  explicit RelayLink(ssl::context& tls) : socket_(MakeSocket(io_, tls)) {}
  ~RelayLink() override { Stop(); }

  bool Connect(const RelayUrl& relay, const StopCheck& stop, std::string& error);

  // An interrupt goes before waiting lines, and waiting lines go before the end, so what arrived
  // before the relay closed is still handed out. If nothing happens in time, end_ is still
  // kTimedOut and serves as the answer.
  Read ReadLine(std::string& line, int timeoutMs) override {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
      return !received_.empty() || interrupted_ || end_ != Read::kTimedOut;
    });
    if (interrupted_) return Read::kInterrupted;
    if (!received_.empty()) {
      line = std::move(received_.front());
      received_.pop_front();
      return Read::kLine;
    }
    return end_;
  }

  bool Send(std::string_view line) override { return !ended_ && Queue(line); }

  // The exchange lets one caller at most send a last line, and ended_ stays set even when Queue
  // refuses it.
  bool SendLast(std::string_view line) override { return !ended_.exchange(true) && Queue(line); }

  void EndSending() override { ended_ = true; }

  void Interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }

  void Close(int timeoutMs) override {
    ended_ = true;
    if (!thread_.joinable()) return;
    // Handlers run in the order posted, so lines queued earlier are already in outgoing_. If a
    // write is under way, WriteNext closes the socket once that queue is empty.
    net::post(io_, [this] {
      closeWanted_ = true;
      if (!writing_) CloseSocket();
    });
    std::unique_lock lock(mutex_);
    // The relay's answer to the close ends the pending read, which sets end_. A relay that does
    // not answer costs at most timeoutMs.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return end_ != Read::kTimedOut; });
    // The read handler takes this mutex, so joining its thread with the lock held could wait
    // forever.
    lock.unlock();
    Stop();
  }

  // A WebSocket read completes with a whole message, so there is never part of a line to report.
  bool midLine() const override { return false; }
  std::int64_t lastSent() const override { return lastSent_; }
  std::uint64_t bytesSent() const override { return bytesSent_; }
  std::uint64_t bytesReceived() const override { return bytesReceived_; }

 private:
  static constexpr bool kSecure = !std::is_same_v<NextLayer, beast::tcp_stream>;
  using Socket = websocket::stream<NextLayer>;

  static Socket MakeSocket(net::io_context& io, ssl::context& tls) {
    if constexpr (kSecure) {
      return Socket(io, tls);
    } else {
      return Socket(io);
    }
  }

  // Takes a line for sending without waiting; true means queued, not written. Bytes count as
  // unsent until their write ends: with 65000 waiting, a line of 536 still fits the 65536, one of
  // 537 is refused. The text is copied, as the caller's view may be gone when the handler runs.
  bool Queue(std::string_view line) {
    if (broken_ || unsent_ + line.size() > kMostUnsent) return false;
    unsent_ += line.size();
    lastSent_ = NetworkNow();
    net::post(io_, [this, text = std::string(line)]() mutable {
      outgoing_.push_back(std::move(text));
      if (!writing_) WriteNext();
    });
    return true;
  }

  void WriteNext() {
    if (outgoing_.empty()) {
      writing_ = false;
      if (closeWanted_) CloseSocket();
      return;
    }
    writing_ = true;
    // The buffer only points at the front line, which must therefore stay in the queue until the
    // handler runs. The stream allows one write at a time, so the handler starts the next.
    socket_.async_write(net::buffer(outgoing_.front()),
                        [this](beast::error_code failed, std::size_t bytes) {
                          unsent_ -= outgoing_.front().size();
                          outgoing_.pop_front();
                          if (failed) {
                            // After a failed write the waiting lines are dropped and Queue refuses
                            // new ones.
                            broken_ = true;
                            outgoing_.clear();
                            writing_ = false;
                            return;
                          }
                          bytesSent_ += bytes;
                          WriteNext();
                        });
  }

  void CloseSocket() {
    // Both Close's handler and WriteNext can get here, but the close is started once.
    if (closing_) return;
    closing_ = true;
    socket_.async_close(websocket::close_code::normal, [](beast::error_code) {});
  }

  void ReadNext() {
    socket_.async_read(buffer_, [this](beast::error_code failed, std::size_t bytes) {
      std::lock_guard lock(mutex_);
      if (failed) {
        end_ = failed == websocket::error::message_too_big                       ? Read::kTooLong
               : failed == websocket::error::closed || failed == net::error::eof ? Read::kClosed
                                                                                 : Read::kFailed;
      } else {
        bytesReceived_ += bytes;
        received_.push_back(beast::buffers_to_string(buffer_.data()));
        // A read appends to the buffer, so without this the next line would begin with this one.
        buffer_.consume(buffer_.size());
      }
      changed_.notify_all();
      if (!failed) ReadNext();
    });
  }

  // Stopping the context abandons unfinished reads and writes. The join must come before the
  // members are destroyed, as the handlers use them. A link that never connected has no thread,
  // and a second call finds none left to join.
  void Stop() {
    if (!thread_.joinable()) return;
    work_.reset();
    io_.stop();
    thread_.join();
  }

  // Declared before the socket, which is built on it and must be destroyed first.
  net::io_context io_;
  Socket socket_;
  // Keeps run() from returning when no operation is pending, so that a later post still finds the
  // thread running.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_;
  std::thread thread_;
  beast::flat_buffer buffer_;
  // The link's thread's alone.
  std::deque<std::string> outgoing_;
  bool writing_ = false;
  bool closeWanted_ = false;
  bool closing_ = false;

  std::atomic<bool> ended_ = false;   // the last line has gone
  std::atomic<bool> broken_ = false;  // a write failed
  std::atomic<std::size_t> unsent_ = 0;
  std::atomic<std::int64_t> lastSent_ = 0;
  std::atomic<std::uint64_t> bytesSent_ = 0;
  std::atomic<std::uint64_t> bytesReceived_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> received_;
  bool interrupted_ = false;
  Read end_ = Read::kTimedOut;  // how reading ended: kTimedOut while it goes on
};

// Each step starts the next from its handler, and every outcome goes through finish. The handlers
// refer to locals here, so they run inside the loop below, on this thread; Connected discards a
// link that returns false.
template <class NextLayer>
bool RelayLink<NextLayer>::Connect(const RelayUrl& relay, const StopCheck& stop,
                                   std::string& error) {
  const std::string where = "cannot reach the relay at " + FormatRelayUrl(relay) + ": ";
  tcp::resolver resolver(io_);
  bool done = false;
  beast::error_code failed;
  const auto finish = [&](beast::error_code result) {
    failed = result;
    done = true;
  };
  auto& lowest = beast::get_lowest_layer(socket_);
  // One deadline spans connecting and both handshakes; it is not renewed at each step.
  lowest.expires_after(std::chrono::nanoseconds(kSilenceNs));
  const auto handshake = [&] {
    // An IPv6 address has colons of its own, so brackets keep it apart from the port.
    std::string host =
        relay.host.find(':') == std::string::npos ? relay.host : "[" + relay.host + "]";
    host += ":" + std::to_string(relay.port);
    socket_.async_handshake(host, relay.path,
                            [&, finish](beast::error_code result) { finish(result); });
  };
  resolver.async_resolve(
      relay.host, std::to_string(relay.port),
      [&](beast::error_code result, const tcp::resolver::results_type& addresses) {
        if (result) return finish(result);
        lowest.async_connect(addresses, [&](beast::error_code connected, const tcp::endpoint&) {
          if (connected) return finish(connected);
          if constexpr (kSecure) {
            auto& tls = socket_.next_layer();
            // Names the host in the TLS greeting, so that a server with several names can choose
            // the right certificate.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), relay.host.c_str())) {
              return finish(beast::error_code(static_cast<int>(::ERR_get_error()),
                                              net::error::get_ssl_category()));
            }
            tls.set_verify_callback(ssl::host_name_verification(relay.host));
            tls.async_handshake(ssl::stream_base::client, [&](beast::error_code shaken) {
              if (shaken) return finish(shaken);
              handshake();
            });
          } else {
            handshake();
          }
        });
      });
  while (!done) {
    if (stop()) {
      // An empty error tells the caller that it was stopped, not that the relay failed.
      error.clear();
      return false;
    }
    io_.run_for(std::chrono::milliseconds(100));
  }
  if (failed) {
    error = where + (failed == beast::error::timeout ? "no answer" : failed.message());
    return false;
  }
  // The WebSocket layer has its own timeouts, and the TCP stream's deadline must be off before
  // they take over.
  lowest.expires_never();
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  // A message has no newline, so the longest line is the same as in Connection::TakeBuffered,
  // where the newline must lie within kMaxLineBytes.
  socket_.read_message_max(kMaxLineBytes - 1);
  socket_.text(true);
  // The loop above may have left the context stopped for want of work, and run() would then return
  // at once.
  io_.restart();
  work_.emplace(io_.get_executor());
  // The first read starts before the thread exists, so nothing else is using the socket yet.
  ReadNext();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

// The certificates the system trusts: OpenSSL's files on Linux; on Windows, which keeps
// them in its own store, that store's.
void TrustSystemCertificates(ssl::context& context) {
#ifdef _WIN32
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return;
  X509_STORE* trusted = SSL_CTX_get_cert_store(context.native_handle());
  // Each call frees the certificate passed in, so running the loop to its null end leaves none to
  // free.
  for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr); certificate;
       certificate = CertEnumCertificatesInStore(store, certificate)) {
    const unsigned char* bytes = certificate->pbCertEncoded;
    // Decoding moves the pointer it is given, hence the separate variable. The store takes its own
    // reference, so this one is freed; a certificate that cannot be decoded is passed over.
    if (X509* read = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded))) {
      X509_STORE_add_cert(trusted, read);
      X509_free(read);
    }
  }
  CertCloseStore(store, 0);
#else
  context.set_default_verify_paths();
#endif
}

template <class Link>
std::unique_ptr<LineLink> Connected(ssl::context& tls, const RelayUrl& relay, const StopCheck& stop,
                                    std::string& error) {
  auto link = std::make_unique<Link>(tls);
  if (!link->Connect(relay, stop, error)) return nullptr;
  return link;
}

}  // namespace

std::unique_ptr<LineLink> ConnectRelay(const RelayUrl& relay, const StopCheck& stop,
                                       std::string& error) {
  if (!relay.secure) {
    // MakeSocket ignores the context for plain TCP, so this one may end with the call.
    ssl::context unused(ssl::context::tls_client);
    return Connected<RelayLink<beast::tcp_stream>>(unused, relay, stop, error);
  }
  // The context must outlive the link's stream: it is kept for the program's run.
  static ssl::context tls = [] {
    // Runs once, at the first secure connection, so a later change of the environment variable has
    // no effect.
    ssl::context context(ssl::context::tls_client);
    TrustSystemCertificates(context);
    if (const char* file = std::getenv(kTestCaVariable); file && *file) {
      beast::error_code ignored;
      context.load_verify_file(file, ignored);
    }
    // Makes a certificate that fails the checks, the host name's included, end the handshake.
    context.set_verify_mode(ssl::verify_peer);
    return context;
  }();
  return Connected<RelayLink<beast::ssl_stream<beast::tcp_stream>>>(tls, relay, stop, error);
}

}  // namespace moonbarr
