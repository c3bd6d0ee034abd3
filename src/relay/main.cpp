// moonbarr-relay: pairs network games by code and carries their lines over WebSocket, and
// serves the web page, on one port.
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "relay/limits.h"
#include "relay/relay_options.h"
#include "relay/server.h"

namespace {

// Each connection is a descriptor: take as many as the system lets this process have.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    // The soft limit may be raised to the hard one without privileges. A failure is ignored, and
    // the relay then runs with the limit it had.
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace moonbarr;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseRelayOptions(args, error);
  if (!options) {
    std::cerr << "moonbarr-relay: " << error << "\n";
    // Exit status 2 is for bad arguments; 1, further down, is for a start that failed.
    return 2;
  }
  if (options->help) {
    std::cout << RelayUsage();
    return 0;
  }
  if (options->version) {
    std::cout << "moonbarr-relay " MOONBARR_VERSION "\n";
    return 0;
  }
  ServerConfig config;
  config.listen = {boost::asio::ip::make_address(options->address), options->port};
  // Widened to 64 bits before multiplying: 3 seconds are 3'000'000'000 ns, already too many for a
  // 32-bit int.
  config.returnLimitNs = std::int64_t{options->returnLimit} * 1'000'000'000;
  config.proxied = options->proxied;
  if (!options->page.empty()) {
    config.page = PageFolder::Open(options->page, error);
    if (!config.page) {
      std::cerr << "moonbarr-relay: " << error << "\n";
      return 1;
    }
  }
  RaiseDescriptorLimit();

  int threads = options->threads;
  if (threads == 0) {
    // hardware_concurrency() may return 0 when it cannot tell; the clamp makes that 1.
    threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
  }
  boost::asio::io_context io(threads);
  Server server(io, std::move(config),
                [](const std::string& line) { std::cerr << "moonbarr-relay: " << line << "\n"; });
  if (!server.Listen(error)) {
    std::cerr << "moonbarr-relay: " << error << "\n";
    return 1;
  }
  boost::asio::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&server](const boost::system::error_code&, int) { server.Stop(); });

  // The port is taken from the server, not the options, and so only after Listen has succeeded.
  const std::string at = FormatListen(options->address, server.port());
  std::cout << "moonbarr-relay: listening on " << at;
  if (!options->page.empty()) std::cout << ", the page at http://" << at << "/";
  std::cout << std::endl;
  std::vector<std::thread> more;
  // Counts from 1 because the main thread runs the io_context too: with 4 threads, 3 are started
  // here.
  for (int i = 1; i < threads; ++i) more.emplace_back([&io] { io.run(); });
  io.run();
  // Destroying a thread that was not joined terminates the process, and these still use `io`, so
  // they have to end before main returns.
  for (std::thread& thread : more) thread.join();
  return 0;
}
