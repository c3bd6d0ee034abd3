// The computer opponent over fixed battlefields: how many shots each level needs to hit
// the other gun when it shoots alone, how long it takes to decide a shot, and the share of
// the games each level wins against each other level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "computer/computer.h"
#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"
#include "machine/text_services.h"
#include "shot/shot.h"
#include "support/fresh_battlefield.h"

namespace moonbarr {
namespace {

constexpr int kBattlefields = 200;
constexpr std::uint32_t kFirstSeed = 1000;
// A gun that has not hit after this many shots is counted with this many.
constexpr int kShotLimit = 50;
// Ten-game series per pairing of levels and per side.
constexpr int kSeriesPerSide = 20;

// The processor time of the calling thread, in microseconds: a decision's own cost, whatever
// else the machine is doing.
double ThreadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Whether any angle and speed hits the other gun of a fresh battlefield: some landscapes
// and winds leave none.
bool Hittable(std::uint32_t seed, int shooter) {
  test::QuietHost host;
  test::FreshBattlefield(host, seed);
  for (int angle = state.minAngle; angle <= state.maxAngle; ++angle) {
    for (int speed = state.minSpeed; speed <= state.maxSpeed; ++speed) {
      const Landing landing =
          TraceShot(state, shooter, static_cast<Int16>(angle), static_cast<Int16>(speed));
      if (landing.end == Flight::Landed &&
          ToInteger(std::fabs(landing.x - state.gunX[3 - shooter])) < 3) {
        return true;
      }
    }
  }
  return false;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The computer shoots alone from one gun of each battlefield, the left on even seeds and
// the right on odd ones: the other gun never fires and nobody runs out of men. Counts the
// shots up to the one that ends the game, and times every decision. A battlefield on which
// no shot at all can hit is left out of the figures and counted apart; the seeds go on
// until the figures hold 200 battlefields.
void BM_ComputerShootingAlone(benchmark::State& bench) {
  const int level = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    std::vector<double> shots;
    std::vector<double> decisionUs;
    int ownGunHits = 0;
    int unhittable = 0;
    int missed = 0;
    for (int field = 0; static_cast<int>(shots.size()) < kBattlefields; ++field) {
      const std::uint32_t seed = kFirstSeed + static_cast<std::uint32_t>(field);
      const int shooter = 1 + field % 2;
      test::QuietHost host;
      test::FreshBattlefield(host, seed);
      state.currentPlayer = static_cast<Int16>(shooter);
      Computer computer(LevelsOf(shooter == 1 ? level : 0, shooter == 2 ? level : 0), seed);
      std::vector<double> fieldUs;
      int fired = 0;
      for (bool over = false; !over && fired < kShotLimit;) {
        const double start = ThreadMicroseconds();
        const Aim aim = computer.PlanShot(state, shooter);
        fieldUs.push_back(ThreadMicroseconds() - start);
        state.gunAngle[shooter] = aim.angle;
        state.gunSpeed[shooter] = aim.speed;
        computer.Fire(state, shooter);
        ++fired;
        over = FireShot() == ShotOutcome::GameOver;
        if (over && state.currentPlayer != shooter) ++ownGunHits;
        state.currentPlayer = static_cast<Int16>(shooter);
        state.menLeft[1] = state.menLeft[2] = 100;
      }
      if (fired == kShotLimit && !Hittable(seed, shooter)) {
        ++unhittable;
        continue;
      }
      if (fired == kShotLimit) ++missed;
      shots.push_back(fired);
      decisionUs.insert(decisionUs.end(), fieldUs.begin(), fieldUs.end());
    }
    double total = 0;
    for (const double n : shots) total += n;
    bench.counters["battlefields"] = kBattlefields;
    bench.counters["mean shots"] = total / kBattlefields;
    bench.counters["median shots"] = Median(shots);
    bench.counters["most shots"] = *std::max_element(shots.begin(), shots.end());
    bench.counters["own gun hits"] = ownGunHits;
    bench.counters["no hit in the limit"] = missed;
    bench.counters["unhittable"] = unhittable;
    bench.counters["decision us median"] = Median(decisionUs);
    std::sort(decisionUs.begin(), decisionUs.end());
    bench.counters["decision us 99%"] = decisionUs[decisionUs.size() * 99 / 100];
    bench.counters["decision us worst"] = *std::max_element(decisionUs.begin(), decisionUs.end());
  }
}
BENCHMARK(BM_ComputerShootingAlone)->DenseRange(1, 3)->Iterations(1)->Unit(benchmark::kSecond);

// Whole ten-game series headless, the computer on both guns: one level on the left and
// the other on the right, then the other way round, over the same seeds. The share of the
// games the first level wins.
void BM_ComputerAgainstComputer(benchmark::State& bench) {
  const int first = static_cast<int>(bench.range(0));
  const int second = static_cast<int>(bench.range(1));
  std::string error;
  const std::vector<KeyPress> personKeys = *ParseKeyScript("5 space", error);
  for (auto _ : bench) {
    int firstWins = 0;
    int games = 0;
    for (int series = 0; series < kSeriesPerSide; ++series) {
      for (const int firstSide : {1, 2}) {
        const std::uint32_t seed = kFirstSeed + static_cast<std::uint32_t>(series);
        const ComputerLevels levels =
            firstSide == 1 ? LevelsOf(first, second) : LevelsOf(second, first);
        HeadlessHost host(KeyFeeder(personKeys, Computer(levels, seed)), "", "");
        RunConfig config;
        config.seed = seed;
        if (RunGame(host, config).status != 0) bench.SkipWithError("a series did not end");
        firstWins += state.gamesWon[firstSide];
        games += state.gamesWon[1] + state.gamesWon[2];
      }
    }
    bench.counters["games"] = games;
    bench.counters["first level's share"] = static_cast<double>(firstWins) / games;
  }
}
BENCHMARK(BM_ComputerAgainstComputer)
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({2, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace moonbarr
