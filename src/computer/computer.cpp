#include "computer/computer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "aim_search.h"
#include "machine/key_codes.h"

#include "game/forbidden.h"

namespace moonbarr {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// A person's pace: about twelve keys a second while setting the aim, a moment's look before
// firing, and time to read a screen before answering it.
constexpr std::int64_t kAimKeyNs = kNsPerSecond / 12;
constexpr std::int64_t kFireNs = kNsPerSecond / 2;
constexpr std::int64_t kAnswerNs = 2 * kNsPerSecond;

// Sets the computer's random numbers apart from the game's, which start from the same seed.
constexpr std::uint32_t kRandomStream = 0x436f6d70;

// Levels 3 and 2 find the shot onto the enemy's gun and then err: they aim at a point
// whose distance past the gun is normally distributed with this spread, in world units.
constexpr double kLevel3Spread = 2.6;
constexpr double kLevel2Spread = 6.5;
// Level 1, a beginner: its first shot of a scene misses by a distance between these...
constexpr double kBeginnerFirstMissLeast = 60;
constexpr double kBeginnerFirstMissMost = 180;
// ...and each later one corrects the last shell's miss by too much, by a share of it
// between these, so that it lands on the other side of the gun: it brackets the gun.
constexpr double kBeginnerCorrectionLeast = 1.3;
constexpr double kBeginnerCorrectionMost = 1.7;

// Where an aim may lie: inside the battlefield and well clear of the shooter's own gun.
constexpr double kFieldMargin = 5;
constexpr double kOwnGunClearance = 2 * kOwnGunSurroundings;

constexpr KeyPress Extended(std::uint8_t scan) {
  return {0, scan};
}
constexpr KeyPress Ordinary(std::uint8_t code) {
  return {code, 0};
}

}  // namespace

Computer::Computer(ComputerLevels levels, std::uint32_t seriesSeed) {
  for (int p = 1; p <= 2; ++p) gunners_[p].level = levels[p];
  std::seed_seq seeds{seriesSeed, kRandomStream};
  random_.seed(seeds);
}

bool Computer::Answers(const KeyWaitInfo& wait) const {
  const bool both = Plays(1) && Plays(2);
  switch (wait.kind) {
    case KeyWait::Aiming:
      return Plays(wait.player);
    case KeyWait::NoMenKey:
    case KeyWait::AnotherRound:
      return both;
    default:
      return false;
  }
}

ComputerKey Computer::NextKey(const GameState& s) {
  if (s.keyWait == KeyWait::AnotherRound) return {Ordinary('y'), kAnswerNs};
  if (s.keyWait != KeyWait::Aiming) return {Ordinary(kCodeEnter), kAnswerNs};
  const int p = s.currentPlayer;
  const Aim aim = PlanShot(s, p);
  if (s.gunAngle[p] != aim.angle) {
    if (!s.adjustingAngle) return {Extended(kScanUp), kAimKeyNs};
    return {Extended(s.gunAngle[p] < aim.angle ? kScanRight : kScanLeft), kAimKeyNs};
  }
  if (s.gunSpeed[p] != aim.speed) {
    if (s.adjustingAngle) return {Extended(kScanDown), kAimKeyNs};
    return {Extended(s.gunSpeed[p] < aim.speed ? kScanRight : kScanLeft), kAimKeyNs};
  }
  Fire(s, p);
  return {Ordinary(kCodeEnter), kFireNs};
}

Aim Computer::PlanShot(const GameState& s, int shooter) {
  Gunner& gunner = GunnerOf(s, shooter);
  if (!gunner.plan) {
    const double toward = TowardEnemy(shooter);
    const double ownX = s.gunX[shooter];
    const double enemyX = s.gunX[3 - shooter];
    const double roomBeyond =
        shooter == 1 ? kWorldWidth - kFieldMargin - enemyX : enemyX - kFieldMargin;
    double target = std::clamp(enemyX + toward * ChooseMiss(gunner, roomBeyond), kFieldMargin,
                               kWorldWidth - kFieldMargin);
    if ((target - ownX) * toward < kOwnGunClearance) target = ownX + toward * kOwnGunClearance;
    const AimedShot shot = FindShot(s, shooter, target, gunner.failedSearches);
    gunner.failedSearches = shot.good ? 0 : gunner.failedSearches + 1;
    gunner.plan = shot.aim;
  }
  return *gunner.plan;
}

void Computer::Fire(const GameState& s, int shooter) {
  Gunner& gunner = GunnerOf(s, shooter);
  const Landing landing = TraceShot(s, shooter, s.gunAngle[shooter], s.gunSpeed[shooter]);
  gunner.lastMiss = (landing.x - s.gunX[3 - shooter]) * TowardEnemy(shooter);
  gunner.plan.reset();
}

Computer::Gunner& Computer::GunnerOf(const GameState& s, int shooter) {
  Gunner& gunner = gunners_[shooter];
  if (gunner.scene != s.scenesStarted) {
    gunner.scene = s.scenesStarted;
    gunner.lastMiss.reset();
    gunner.plan.reset();
    gunner.failedSearches = 0;
  }
  return gunner;
}

double Computer::Uniform() {
  return random_() / 4294967296.0;
}

double Computer::Gaussian() {
  const double radius = std::sqrt(-2 * std::log(1 - Uniform()));
  return radius * std::cos(2 * std::numbers::pi * Uniform());
}

double Computer::ChooseMiss(const Gunner& gunner, double roomBeyond) {
  switch (gunner.level) {
    case 3:
      return kLevel3Spread * Gaussian();
    case 2:
      return kLevel2Spread * Gaussian();
    default:
      break;
  }
  const auto between = [this](double least, double most) {
    return least + (most - least) * Uniform();
  };
  if (!gunner.lastMiss) {
    const bool beyond = Uniform() < 0.5;
    const double miss = between(kBeginnerFirstMissLeast, kBeginnerFirstMissMost);
    return beyond && miss <= roomBeyond ? miss : -miss;
  }
  return *gunner.lastMiss -
         *gunner.lastMiss * between(kBeginnerCorrectionLeast, kBeginnerCorrectionMost);
}

}  // namespace moonbarr
