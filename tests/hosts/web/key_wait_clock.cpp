// Prints the game clock at each key wait of a headless run, in nanoseconds, one a line: the
// times the browser test holds the page's against. As when a person types, a second passes
// before each key, so that the sound of one screen is over before the next begins.
//   key_wait_clock SEED YYYY-MM-DDTHH:MM:SS KEYS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"

namespace {

class ClockedHost : public moonbarr::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void WaitForKey() override {
    std::printf("%lld\n", static_cast<long long>(Now()));
    SleepUntil(Now() + 1'000'000'000);
    HeadlessHost::WaitForKey();
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto keys = argc == 4 ? moonbarr::ParseKeyScript(argv[3], error) : std::nullopt;
  const auto clock = argc == 4 ? moonbarr::ParseCivilTime(argv[2]) : std::nullopt;
  if (!keys || !clock) {
    std::fprintf(stderr, "usage: key_wait_clock SEED YYYY-MM-DDTHH:MM:SS KEYS\n");
    return 2;
  }
  ClockedHost host(moonbarr::KeyFeeder(*keys), "", "");
  moonbarr::RunConfig config;
  config.seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  config.clock = *clock;
  return moonbarr::RunGame(host, config).status;
}
