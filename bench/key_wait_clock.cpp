// Prints the game clock at each key wait of a run, in nanoseconds, one a line, followed by
// " computer" where the computer answers: the times the page's measurement
// (page_measure.js) holds the page's against. As when a person types, a second passes
// before each of the script's keys, so that the sound of one screen is over before the next
// begins; the computer types its own keys when a person would have.
//   key_wait_clock --seed N --clock YYYY-MM-DDTHH:MM:SS --keys SCRIPT [--computer SIDE]...
#include <algorithm>
#include <cstdio>
#include <string>

#include "flow/run_game.h"
#include "hosting/command_line.h"
#include "hosting/key_feeder.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"

namespace {

constexpr std::int64_t kPersonsPauseNs = 1'000'000'000;

class ClockedHost : public moonbarr::GameHost {
 public:
  explicit ClockedHost(moonbarr::KeyFeeder feeder) : feeder_(std::move(feeder)) {}
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override { now_ = std::max(now_, deadline); }
  void MachineStarted(const moonbarr::MachineView& machine) override {
    keyboard_ = &machine.keyboard();
  }
  void WaitForKey(const moonbarr::KeyWaitInfo& wait) override {
    const auto key = feeder_.Next(wait);
    if (!key) throw moonbarr::ProgramExit(moonbarr::kExitKeysUsedUp);
    std::printf("%lld%s\n", static_cast<long long>(now_), key->fromComputer ? " computer" : "");
    now_ += key->fromComputer ? key->thinkNs : kPersonsPauseNs;
    keyboard_->Push(key->key);
  }

 private:
  moonbarr::KeyFeeder feeder_;
  moonbarr::KeyboardBuffer* keyboard_ = nullptr;
  std::int64_t now_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = moonbarr::ParseCommandLine({argv + 1, argv + argc}, error);
  const auto keys = line && line->seed && line->clock && line->keys
                        ? moonbarr::ParseKeyScript(*line->keys, error)
                        : std::nullopt;
  if (!keys) {
    std::fprintf(stderr,
                 "usage: key_wait_clock --seed N --clock YYYY-MM-DDTHH:MM:SS --keys "
                 "SCRIPT [--computer SIDE [--level N]]\n");
    return 2;
  }
  moonbarr::RunConfig config;
  config.seed = *line->seed;
  config.clock = *line->clock;
  std::optional<moonbarr::Computer> computer;
  if (const auto levels = moonbarr::ComputerLevelsOf(*line)) computer.emplace(*levels, config.seed);
  ClockedHost host(moonbarr::KeyFeeder(*keys, std::move(computer)));
  return moonbarr::RunGame(host, config).status;
}
