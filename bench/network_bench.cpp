// The network game over the loopback address, against the real program as the host: the
// bytes a ten-game series sends each way, the time from a key the guest's person types to
// the guest's screen showing what it did, and the host's memory under a flood of presses.
// The guest runs in this process, with the headless host and the network game the program
// uses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "network/network_game.h"
#include "network/protocol.h"
#include "support/two_machines.h"

using namespace moonbarr;

namespace {

std::int64_t RealNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The network game, timing each key the guest's person types until the next key wait,
// by when the game has drawn what the key did.
class TimedPartner : public Partner {
 public:
  explicit TimedPartner(NetworkGame& game) : game_(game) {}
  Seat seat() const override { return game_.seat(); }
  void SetWake(std::function<void()> wake) override { game_.SetWake(std::move(wake)); }
  void KeyWaitBegins(const KeyWaitInfo& wait) override {
    if (pressedAt_ && ScreenVersion() != versionAtPress_) samples.push_back(RealNs() - pressedAt_);
    pressedAt_ = 0;
    game_.KeyWaitBegins(wait);
  }
  void Press(KeyPress key) override {
    versionAtPress_ = ScreenVersion();
    pressedAt_ = RealNs();
    game_.Press(key);
  }
  std::optional<KeyPress> Take() override { return game_.Take(); }
  bool Failed() const override { return game_.Failed(); }
  void Check() const override { game_.Check(); }

  std::vector<std::int64_t> samples;

 private:
  NetworkGame& game_;
  std::int64_t pressedAt_ = 0;
  std::uint64_t versionAtPress_ = 0;
};

// Plays a series against a real host that types the host's keys: play runs the guest's
// game and returns its status. Returns whether both ended normally; bytes, when given, then
// hold what crossed the connection each way.
template <typename Play>
bool PlayAgainstHost(std::uint32_t seed, const std::vector<KeyPress>& hostKeys, Play play,
                     std::pair<std::uint64_t, std::uint64_t>* bytes = nullptr) {
  const auto errors = std::filesystem::temp_directory_path() / "moonbarr-network-bench.txt";
  test::Program host(
      {"--host", "127.0.0.1:0", "--seed", std::to_string(seed), "--keys", test::ScriptOf(hostKeys)},
      errors.string());
  const auto where = host.PortAndCode();
  if (!where) return false;
  NetworkGame game(Seat::Guest);
  SeriesHeader header;
  std::string error;
  if (!game.Join(
          {"127.0.0.1", where->first}, where->second, [] { return false; }, header, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  RunConfig config;
  config.seed = header.seed;
  config.clock = header.clock;
  config.commandTail = header.tail;
  const int status = play(game, config);
  game.Finish(status);
  if (bytes) *bytes = {game.bytesReceived(), game.bytesSent()};
  const auto hostStatus = host.Wait(60);
  if (status != 0 || hostStatus != 0) {
    std::fprintf(stderr, "the series ended with %d and %d: %s\n", status, hostStatus.value_or(-1),
                 host.Errors().c_str());
    return false;
  }
  return true;
}

// A line of /proc/PID/status in kB: the resident memory (VmRSS) or its peak (VmHWM).
double MemoryMb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::atof(line.c_str() + field.size() + 1) / 1024;
  }
  return 0;
}

// A million presses from the guest while the host's window waits for its own person's key,
// the title screen's: the host's memory before and after. The window runs on SDL's dummy
// video and audio drivers, so that no display is needed.
bool FloodTheHostsOwnWait() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto errors = std::filesystem::temp_directory_path() / "moonbarr-network-flood.txt";
  test::Program host({"--host", "127.0.0.1:0", "--mute"}, errors.string(), false);
  const auto where = host.PortAndCode();
  if (!where) return false;
  std::string error;
  auto socket = Connect(
      {"127.0.0.1", where->first}, [] { return false; }, error);
  if (!socket) return false;
  Connection guest(std::move(*socket));
  guest.Send(Greeting());
  guest.Send("code " + where->second);
  std::string line;
  for (int i = 0; i < 4; ++i) {
    if (guest.ReadLine(line, 60'000) != Connection::Read::kLine) return false;
  }
  // The host's game starts and waits at the title screen.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double before = MemoryMb(host.pid(), "VmRSS");
  constexpr int kPresses = 1'000'000;
  const std::int64_t start = RealNs();
  for (int i = 0; i < kPresses; ++i) {
    if (!guest.Send("press left")) return false;
  }
  const double sentMs = static_cast<double>(RealNs() - start) / 1e6;
  // The sends end when all but what the sockets' buffers hold (a few hundred kB) has been
  // read; the host reads that within a second.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf(
      "a million presses at the host's own key wait, sent in %.0f ms: the host's "
      "memory %.1f MB before, %.1f MB after, at most %.1f MB\n",
      sentMs, before, MemoryMb(host.pid(), "VmRSS"), MemoryMb(host.pid(), "VmHWM"));
  return true;
}

}  // namespace

int main() {
  // A ten-game series, every key of it over the connection.
  std::string oneKeyboard = "space 9 ";
  for (int game = 1; game < 10; ++game) oneKeyboard += "enter*30 y ";
  const auto series = test::SplitAtOneKeyboard(15, oneKeyboard + "enter*30 space");
  std::pair<std::uint64_t, std::uint64_t> bytes;
  const std::int64_t seriesStart = RealNs();
  const auto playSeries = [&](NetworkGame& game, const RunConfig& config) {
    HeadlessHost guest(KeyFeeder(series.guest, {}, &game), "", "");
    return RunGame(guest, config).status;
  };
  if (!PlayAgainstHost(15, series.host, playSeries, &bytes)) return 1;
  std::printf("ten games, %d key waits (%zu keys of the host's person, %zu of the guest's):\n",
              series.keyWaits, series.host.size(), series.guest.size());
  std::printf("  host to guest %llu bytes, guest to host %llu bytes, in %.0f ms\n",
              static_cast<unsigned long long>(bytes.first),
              static_cast<unsigned long long>(bytes.second),
              static_cast<double>(RealNs() - seriesStart) / 1e6);

  // The guest turns its barrel up and down 200 times in its turn (with seed 1 the host
  // shoots first), then ends the series.
  std::string turns;
  for (int i = 0; i < 100; ++i) turns += "left right ";
  std::string why;
  const auto guestKeys = ParseKeyScript(turns + "esc space", why).value();
  std::vector<std::int64_t> samples;
  if (!PlayAgainstHost(1, ParseKeyScript("5 enter space", why).value(),
                       [&](NetworkGame& game, const RunConfig& config) {
                         TimedPartner timed(game);
                         HeadlessHost guest(KeyFeeder(guestKeys, {}, &timed), "", "");
                         const int status = RunGame(guest, config).status;
                         samples = timed.samples;
                         return status;
                       })) {
    return 1;
  }
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return 1;
  const auto at = [&](double part) {
    return static_cast<double>(samples[static_cast<std::size_t>(part * (samples.size() - 1))]) /
           1e3;
  };
  std::printf("key to screen on the guest, %zu keys: median %.0f us, 90 %% %.0f us, max %.0f us\n",
              samples.size(), at(0.5), at(0.9), at(1.0));
  return FloodTheHostsOwnWait() ? 0 : 1;
}
