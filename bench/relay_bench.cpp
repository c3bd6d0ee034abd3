// The relay under load, over the loopback address: simulated players and spectators (by
// default 1,000 series with 8 spectators each, 10,000 connections) play against the real
// moonbarr-relay at once. Measured: the relay's memory for them, its processor time per
// key, and the time from a host's key (or a guest's) to each of its receivers.
//   relay_bench [--games N] [--spectators N] [--rate KEYS_PER_SECOND] [--seconds N]
//               [--relay-threads N]
// A host sends keys at the rate, its guest a press a second.
// Each game's players come from an address of their own (127.1.0.0/16), as players do,
// so that the relay's limits per address hold as they would.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "relay_process.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The clock is steady, and sends and arrivals are both stamped in this process, so the difference
// of two stamps is a true delay and no change of the wall clock disturbs it.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Every series holds this by reference. Main finishes changing it, the cut of games to the
// descriptor limit included, before it creates the first series.
struct Settings {
  int games = 1000;
  int spectators = 8;
  // Keys a host sends a second, its guest's among them: a person's series at the
  // keyboard averages well under one (the golden series' 290 keys in ten games).
  double rate = 2;
  // Only the measured stretch; setting up and the warm-up before it come on top.
  int seconds = 20;
  int threads = 4;       // the simulated players'
  int relayThreads = 0;  // the relay's, 0 for its own choice
};

// What the players measure, while measuring is on.
struct Tally {
  // Guards the two vectors and the three plain counts, which each series adds to once, in Stop.
  // The atomics below need no lock: main and the players' threads use them while the games run.
  std::mutex mutex;
  std::vector<std::int64_t> latencies;  // ns, a host's key to each receiver
  std::vector<std::int64_t> pressLatencies;
  std::uint64_t keys = 0;
  std::uint64_t presses = 0;
  std::uint64_t delivered = 0;
  // Main switches this while keys are on their way, so a key sent just before the start can count
  // as delivered without counting as sent.
  std::atomic<bool> measuring{false};
  std::atomic<int> ready{0};
  // Connections that failed to open or to shake hands. One is enough to end main's wait for the
  // games to get ready.
  std::atomic<int> failed{0};
};

// One WebSocket client of the relay.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(net::io_context& io, std::function<void(const std::string&)> received)
      : socket_(io), received_(std::move(received)) {}

  // Binds the socket to the given address before connecting, with port 0 so that the system picks
  // a free port. done is called once: with false at the first step that fails, or with true after
  // the WebSocket handshake.
  void Connect(const std::string& from, std::uint16_t port, std::function<void(bool)> done) {
    auto& tcpSocket = beast::get_lowest_layer(socket_).socket();
    beast::error_code error;
    tcpSocket.open(tcp::v4(), error);
    if (!error) tcpSocket.bind(tcp::endpoint(net::ip::make_address(from), 0), error);
    if (!error) tcpSocket.set_option(tcp::no_delay(true), error);
    if (error) {
      done(false);
      return;
    }
    beast::get_lowest_layer(socket_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
        [self = shared_from_this(), done](beast::error_code connect) {
          if (connect) {
            done(false);
            return;
          }
          // Takes the deadline off the TCP layer, so that a client that is quiet for long is not
          // cut off by it.
          beast::get_lowest_layer(self->socket_).expires_never();
          self->socket_.async_handshake("127.0.0.1", "/relay",
                                        [self, done](beast::error_code handshake) {
                                          // Reading starts before done runs, because done sends
                                          // the first line and its answer must find a read
                                          // waiting.
                                          if (!handshake) self->Read();
                                          done(!handshake);
                                        });
        });
  }

  // Beast allows one write at a time on a stream, so only a Send that finds the queue empty starts
  // one. With three Sends in a row the first starts writing and the other two wait, and Write's
  // handler then sends them in order. There is no lock: call it on the thread that runs this
  // client's io_context.
  void Send(std::string text) {
    out_.push_back(std::move(text));
    if (out_.size() == 1) Write();
  }

  // Drops the TCP connection without a WebSocket closing handshake. The pending read and write
  // then end with an error, which stops their loops.
  void Close() { beast::get_lowest_layer(socket_).close(); }

 private:
  void Write() {
    // The buffer only points at the front string, so the string stays in the queue until the write
    // is over. Appending to a deque does not move its elements, so a Send meanwhile does no harm.
    socket_.async_write(net::buffer(out_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return;
                          self->out_.pop_front();
                          if (!self->out_.empty()) self->Write();
                        });
  }
  // Keeps one read pending by starting the next from the handler of the last. The handler's shared
  // pointer keeps the client alive as long as a read is pending.
  void Read() {
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      // The buffer is emptied before the next read, which would otherwise append its message to
      // this one.
      self->buffer_.consume(self->buffer_.size());
      self->received_(text);
      self->Read();
    });
  }

  websocket::stream<beast::tcp_stream> socket_;
  beast::flat_buffer buffer_;
  std::deque<std::string> out_;
  std::function<void(const std::string&)> received_;
};

// One series: a host, a guest and spectators from one address, set up through the relay,
// then keys at the rate until stopped.
class Series : public std::enable_shared_from_this<Series> {
 public:
  Series(net::io_context& io, const Settings& settings, Tally& tally, int number,
         std::uint16_t port)
      : io_(io), settings_(settings), tally_(tally), port_(port), keyTimer_(io), pingTimer_(io) {
    from_ = "127.1." + std::to_string(1 + number / 250) + "." + std::to_string(1 + number % 250);
    std::mt19937 random(static_cast<std::uint32_t>(number));
    // A start offset within one key interval, below 500 ms at 2 keys a second, so that the hosts
    // do not all send at the same moment. The generator is seeded with the series' number, which
    // gives the same offsets in every run.
    phase_ = std::chrono::nanoseconds(random() % static_cast<std::uint32_t>(1e9 / settings.rate));
  }

  // Starts a chain in which each answer triggers the next step: the host gets a code, the guest
  // joins with it, the two exchange their opening lines, the spectators join, and the last of them
  // calls Ready. Main posts this to the series' own io_context, as it does Play, Stop and Close.
  void Start() {
    auto self = shared_from_this();
    host_ = std::make_shared<Client>(io_, [self](const std::string& text) { self->ToHost(text); });
    host_->Connect(from_, port_, [self](bool ok) {
      if (!ok) return self->Fail();
      self->host_->Send("relay host");
    });
  }

  // Call only once the series is ready: guest_ must exist and seen_ must have its slot for each
  // receiver before the first key goes out.
  void Play() {
    Tick(keyTimer_, std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / settings_.rate)),
         [this] {
           // Stamped before the send, so the latency includes any wait in the client's own queue.
           // The position in this list is the key's number, by which receivers find its time.
           sentAt_.push_back(Now());
           host_->Send(sentAt_.size() % 2 ? "keys right" : "keys left");
           if (tally_.measuring) ++keysMeasured_;
           // At 2 keys a second every second key brings a press, so one a second. At a rate of one
           // or less a press goes with every key.
           if (++keysSinceGuest_ >= settings_.rate) {
             keysSinceGuest_ = 0;
             pressedAt_.push_back(Now());
             guest_->Send("press up");
             if (tally_.measuring) ++pressesMeasured_;
           }
         });
    // This must come after the key timer's Tick, which uses up the random offset; the first ping
    // therefore goes out at once. Apart from pings, a spectator sends nothing after its request to
    // watch.
    Tick(pingTimer_, std::chrono::seconds(5), [this] {
      for (const auto& spectator : spectators_) spectator->Send("ping");
    });
  }

  // Cancelling makes the pending waits end with an error, so neither timer is set again. The
  // figures are merged under the lock because series on other threads do the same.
  void Stop() {
    keyTimer_.cancel();
    pingTimer_.cancel();
    std::lock_guard lock(tally_.mutex);
    tally_.latencies.insert(tally_.latencies.end(), latencies_.begin(), latencies_.end());
    tally_.pressLatencies.insert(tally_.pressLatencies.end(), pressLatencies_.begin(),
                                 pressLatencies_.end());
    tally_.keys += keysMeasured_;
    tally_.presses += pressesMeasured_;
    tally_.delivered += delivered_;
  }

  void Close() {
    for (const auto& client : spectators_) client->Close();
    if (guest_) guest_->Close();
    if (host_) host_->Close();
  }

 private:
  void Fail() { ++tally_.failed; }

  // The first wait lasts phase_, which is then set to zero, so only the first timer started gets
  // the offset.
  template <class Act>
  void Tick(net::steady_timer& timer, std::chrono::nanoseconds every, Act act) {
    timer.expires_after(phase_);
    phase_ = std::chrono::nanoseconds(0);
    Again(timer, every, act);
  }
  // The next wait is counted from the end of act, not from the last expiry, so the real rate lies
  // slightly below the set one. The handler holds the series, which keeps the timer reference and
  // the this captured in act valid.
  template <class Act>
  void Again(net::steady_timer& timer, std::chrono::nanoseconds every, Act act) {
    timer.async_wait([self = shared_from_this(), &timer, every, act](beast::error_code error) {
      if (error) return;
      act();
      timer.expires_after(every);
      self->Again(timer, every, act);
    });
  }

  void ToHost(const std::string& text) {
    auto self = shared_from_this();
    if (text.rfind("relay hosting ", 0) == 0) {
      // "relay hosting " is 14 characters long, and the six after it are the code that the guest
      // and the spectators join with.
      code_ = text.substr(14, 6);
      guest_ =
          std::make_shared<Client>(io_, [self](const std::string& line) { self->ToGuest(line); });
      guest_->Connect(from_, port_, [self](bool ok) {
        if (!ok) return self->Fail();
        self->guest_->Send("relay join " + self->code_);
      });
    } else if (text == "relay paired") {
      guest_->Send("moonbarr-net 1 behaviour 1");
      guest_->Send("code " + code_);
    } else if (text.rfind("code ", 0) == 0) {
      // The guest's code has arrived, so the host answers with the fixed lines that open a series.
      // Spectators are connected only after these are queued.
      for (const char* line :
           {"moonbarr-net 1 behaviour 1", "seed 1", "clock 1994-03-01T09:05:00", "tail S5"}) {
        host_->Send(line);
      }
      Watchers();
    } else if (text.rfind("press ", 0) == 0) {
      // Presses carry no number: the nth to arrive is taken to be the nth sent, which relies on
      // the relay passing on each one in order. The count moves on outside the measured time too,
      // or later presses would be matched with the wrong times.
      const std::int64_t at = pressedAt_[pressesSeen_++];
      if (tally_.measuring) pressLatencies_.push_back(Now() - at);
    }
  }

  // The guest is receiver 0, and the spectators are 1 and up.
  void ToGuest(const std::string& text) { Receive(0, text); }

  // A key line at receiver n: its latency from the host's send.
  void Receive(std::size_t n, const std::string& text) {
    // Other lines leave here before seen_ is touched; the guest gets some of them before Watchers
    // has given seen_ its size.
    if (text.rfind("keys ", 0) != 0) return;
    std::size_t& seen = seen_[n];
    // Each receiver counts its own key lines, so its fifth is matched with sentAt_[4] however far
    // the others have got. This works because all receivers are in place before the first key is
    // sent.
    const std::int64_t at = sentAt_[seen++];
    if (tally_.measuring) {
      latencies_.push_back(Now() - at);
      ++delivered_;
    }
  }

  void Watchers() {
    auto self = shared_from_this();
    seen_.assign(1 + static_cast<std::size_t>(settings_.spectators), 0);
    if (settings_.spectators == 0) return Ready();
    for (int i = 0; i < settings_.spectators; ++i) {
      const std::size_t n = static_cast<std::size_t>(i) + 1;
      auto spectator = std::make_shared<Client>(io_, [self, n](const std::string& text) {
        // The spectator whose answer completes the count makes the series ready. A plain int will
        // do, since all clients of a series run on the same thread.
        if (text == "relay watching" && ++self->watching_ == self->settings_.spectators) {
          self->Ready();
        }
        self->Receive(n, text);
      });
      spectators_.push_back(spectator);
      spectator->Connect(from_, port_, [self, spectator](bool ok) {
        if (!ok) return self->Fail();
        spectator->Send("relay watch " + self->code_);
      });
    }
  }

  void Ready() { ++tally_.ready; }

  // One thread runs this context, so the members below are used without a lock.
  net::io_context& io_;
  const Settings& settings_;
  Tally& tally_;
  const std::uint16_t port_;
  std::string from_;
  std::string code_;
  std::shared_ptr<Client> host_;
  std::shared_ptr<Client> guest_;
  std::vector<std::shared_ptr<Client>> spectators_;
  int watching_ = 0;
  net::steady_timer keyTimer_;
  net::steady_timer pingTimer_;
  std::chrono::nanoseconds phase_{0};
  std::vector<std::int64_t> sentAt_;
  std::vector<std::int64_t> pressedAt_;
  std::size_t pressesSeen_ = 0;
  double keysSinceGuest_ = 0;
  std::vector<std::size_t> seen_;
  // Collected here and merged in Stop, so that no lock is taken for each key while the latencies
  // are being measured.
  std::vector<std::int64_t> latencies_;
  std::vector<std::int64_t> pressLatencies_;
  std::uint64_t keysMeasured_ = 0;
  std::uint64_t pressesMeasured_ = 0;
  std::uint64_t delivered_ = 0;
};

// Returns milliseconds, or 0 without samples. The position is rounded down: of 11 samples a share
// of 0.5 takes index 5, 0.99 takes index 9, and 1 takes the largest. It reorders the caller's
// samples instead of copying them, which does not disturb later calls.
double Percentile(std::vector<std::int64_t>& samples, double share) {
  if (samples.empty()) return 0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                   samples.end());
  return static_cast<double>(samples[at]) / 1e6;
}

// User and system time of all threads of this process together; main takes the difference of two
// readings.
double OwnProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Raises this process's descriptor limit (which the relay inherits) as far as the system
// lets it; returns the limit.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  // Its own options; any other (a Google Benchmark's, from ./run.sh bench) is not its.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string name = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (name == "--games") settings.games = static_cast<int>(value);
    if (name == "--spectators") settings.spectators = static_cast<int>(value);
    if (name == "--rate") settings.rate = value;
    if (name == "--seconds") settings.seconds = static_cast<int>(value);
    if (name == "--relay-threads") settings.relayThreads = static_cast<int>(value);
  }
  // A descriptor for each connection, on each side, and a few to spare.
  const rlim_t descriptors = RaiseDescriptorLimit();
  const int perGame = 2 + settings.spectators;
  // With a limit of 1024 and 8 spectators, (1024 - 100) / 10 gives 92 series.
  const int fit = static_cast<int>((descriptors - 100) / static_cast<rlim_t>(perGame));
  if (fit < settings.games) {
    std::printf(
        "relay_bench: %d series need %d descriptors, and the limit is %llu: %d series "
        "(ulimit -Hn raises the limit)\n",
        settings.games, settings.games * perGame + 100,
        static_cast<unsigned long long>(descriptors), fit);
    settings.games = fit;
  }
  std::vector<std::string> relayArgs;
  if (settings.relayThreads > 0) relayArgs = {"--threads", std::to_string(settings.relayThreads)};
  moonbarr::test::RelayProcess relay(relayArgs, "/dev/null");
  if (!relay.ok()) {
    std::fprintf(stderr, "relay_bench: the relay did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The baseline that is subtracted from the playing figure, so that the memory per connection
  // leaves out what the relay needs with no players.
  const long idleKb = relay.ResidentKb();

  Tally tally;
  std::vector<std::unique_ptr<net::io_context>> ios;
  // Each context is run by exactly one thread, which the hint of 1 tells Asio. That is what lets
  // clients and series do without locks.
  for (int i = 0; i < settings.threads; ++i) ios.push_back(std::make_unique<net::io_context>(1));
  std::vector<std::shared_ptr<Series>> series;
  for (int i = 0; i < settings.games; ++i) {
    series.push_back(std::make_shared<Series>(*ios[static_cast<std::size_t>(i % settings.threads)],
                                              settings, tally, i, relay.port()));
  }
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  for (auto& io : ios) {
    // Without the guard, run would return at once, since nothing has been posted yet.
    work.push_back(net::make_work_guard(*io));
    threads.emplace_back([&io] { io->run(); });
  }
  // Set up a few hundred games at a time.
  const auto setupStart = std::chrono::steady_clock::now();
  for (int i = 0; i < settings.games; ++i) {
    // Before game i starts, i games have been started; this waits until at most 200 of them are
    // still setting up. A failure ends the wait too, because a failed series never gets ready.
    while (i - tally.ready > 200 && tally.failed == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    net::post(*ios[static_cast<std::size_t>(i % settings.threads)],
              [game = series[static_cast<std::size_t>(i)]] { game->Start(); });
  }
  while (tally.ready < settings.games && tally.failed == 0 &&
         std::chrono::steady_clock::now() - setupStart < std::chrono::minutes(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double setupSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
  if (tally.ready < settings.games) {
    std::fprintf(stderr, "relay_bench: %d of %d games set up, %d connections failed\n",
                 tally.ready.load(), settings.games, tally.failed.load());
    return 1;
  }
  const long setUpKb = relay.ResidentKb();
  for (std::size_t i = 0; i < series.size(); ++i) {
    // There are as many contexts as settings.threads, so this picks the context the series was
    // created on.
    net::post(*ios[i % ios.size()], [game = series[i]] { game->Play(); });
  }
  // Lets the staggered key timers all get going before anything is counted.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpuBefore = relay.ProcessorSeconds();
  const double ownBefore = OwnProcessorSeconds();
  tally.measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(settings.seconds / 2));
  // Read halfway through the measured time, while keys are flowing. An odd number of seconds
  // leaves the longer part for later: 21 splits into 10 and 11.
  const long playingKb = relay.ResidentKb();
  std::this_thread::sleep_for(std::chrono::seconds(settings.seconds - settings.seconds / 2));
  tally.measuring = false;
  const double cpu = relay.ProcessorSeconds() - cpuBefore;
  const double own = OwnProcessorSeconds() - ownBefore;
  for (std::size_t i = 0; i < series.size(); ++i) {
    net::post(*ios[i % ios.size()], [game = series[i]] { game->Stop(); });
  }
  // Time for the posted Stops to merge their figures before the connections are closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (std::size_t i = 0; i < series.size(); ++i) {
    net::post(*ios[i % ios.size()], [game = series[i]] { game->Close(); });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  work.clear();
  // Makes run return even if handlers are still pending. After the joins no other thread touches
  // the tally, so the report reads it without the lock.
  for (auto& io : ios) io->stop();
  for (auto& thread : threads) thread.join();
  relay.Stop();

  const int connections = settings.games * (2 + settings.spectators);
  // Keys and presses sent while measuring; the spectators' pings are left out. By default 1,000
  // series send about 3,000 such lines a second.
  const double lines = static_cast<double>(tally.keys + tally.presses);
  std::printf(
      "relay_bench: %d series, %d connections (%d spectators a series), %.1f keys a "
      "second a host, a press a second a guest, %d s measured\n",
      settings.games, connections, settings.spectators, settings.rate, settings.seconds);
  std::printf("  set up in %.1f s\n", setupSeconds);
  std::printf(
      "  memory: %.1f MB idle, %.1f MB set up, %.1f MB playing: %.1f kB a connection, "
      "%.1f kB a series\n",
      static_cast<double>(idleKb) / 1024, static_cast<double>(setUpKb) / 1024,
      static_cast<double>(playingKb) / 1024, static_cast<double>(playingKb - idleKb) / connections,
      static_cast<double>(playingKb - idleKb) / settings.games);
  // The share of a core can pass 100 % when the relay uses several threads. Messages delivered are
  // keys reaching guests and spectators, nine for each key by default; presses reaching hosts are
  // not among them.
  std::printf(
      "  processor: %.2f s of %d s (%.0f %% of a core): %.1f us a line received "
      "(%.0f lines, %.0f a second), %.2f us a message delivered (%llu)\n",
      cpu, settings.seconds, 100 * cpu / settings.seconds, 1e6 * cpu / lines, lines,
      lines / settings.seconds, 1e6 * cpu / static_cast<double>(tally.delivered),
      static_cast<unsigned long long>(tally.delivered));
  std::printf("  the simulated players: %.2f s of processor (%d threads)\n", own, settings.threads);
  std::printf(
      "  a host's key to its guest and spectators: p50 %.3f ms, p99 %.3f ms, "
      "p99.9 %.3f ms, worst %.3f ms (%zu)\n",
      Percentile(tally.latencies, 0.5), Percentile(tally.latencies, 0.99),
      Percentile(tally.latencies, 0.999), Percentile(tally.latencies, 1), tally.latencies.size());
  std::printf("  a guest's press to its host: p50 %.3f ms, p99 %.3f ms, worst %.3f ms (%zu)\n",
              Percentile(tally.pressLatencies, 0.5), Percentile(tally.pressLatencies, 0.99),
              Percentile(tally.pressLatencies, 1), tally.pressLatencies.size());
  return 0;
}
