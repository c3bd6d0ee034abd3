#include "aim_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/forbidden.h"

namespace moonbarr {

namespace {

// A shot this close in x to the point aimed at is as good as any closer one.
constexpr double kAimTolerance = 1.0;
// The panel's shell coming down this close to the target, the angles around the panel's are
// tried first.
constexpr double kNearPanel = 80;
// The step of a sweep of the angles at one speed, and the angles tried around a promising
// one, nearest first.
constexpr int kSweepStep = 5;
constexpr int kStraightUp = 90;
constexpr int kAroundOffsets[] = {0, 1, -1, 2, -2, 3, -3, 4, -4};
// The step of the grid of angles tried each at its best speed when the sweep finds no good
// shot; after searches that found nothing the sweep and the grid start later each time,
// by this much more, so that they meet every angle in turn.
constexpr int kGridStep = 10;
constexpr int kShiftStep = 3;
// The flight time of all the shells the search flies before it settles for the nearest
// shot found: about 27000 steps of 0.3, a step costing some ten nanoseconds.
constexpr double kFlightTimeBudget = 8000;
// The first step from the speed of the last angle tried, to see how the landing moves with
// the speed; and how far beyond the target that line is followed, to bracket it.
constexpr int kFirstSpeedStep = 8;
constexpr double kOvershoot = 1.2;
// The miss of a shell that leaves the battlefield: worse than any landing.
constexpr double kLostShellMiss = 10.0 * kWorldWidth;

class Search {
 public:
  Search(const GameState& s, int shooter, double targetX, int failures)
      : s_(s),
        shooter_(shooter),
        targetX_(targetX),
        toward_(TowardEnemy(shooter)),
        from_{s.gunAngle[shooter], s.gunSpeed[shooter]},
        tried_(static_cast<std::size_t>(s.maxAngle) + 1),
        shift_(failures * kShiftStep % kGridStep) {}

  // The first good shot found ends the search. Tried in turn: around the panel's angle
  // when its shell already comes down near the target (a later shot of a scene); around
  // the angles at which shells at the panel's speed pass over the target (few keys away);
  // then every angle of a coarse grid at its own best speed, nearest the panel's first,
  // and around the best of them.
  AimedShot Run() {
    best_ = Shoot(from_.angle, from_.speed);
    if (best_.miss <= kNearPanel && TryAround({from_.angle}, from_.speed)) return best_;
    if (TryAround(Crossings(), from_.speed)) return best_;
    std::vector<int> grid;
    for (int angle = s_.minAngle + shift_; angle <= s_.maxAngle; angle += kGridStep) {
      grid.push_back(angle);
    }
    SortNearestThePanel(grid);
    if (TryAngles(grid, from_.speed)) return best_;
    TryAround({best_.aim.angle}, best_.aim.speed);
    // Every shot near the target falls back on the shooter: then any shell that clears him,
    // the fastest ones first.
    for (int angle = s_.maxAngle; angle >= s_.minAngle && !Safe(best_); --angle) {
      const AimedShot shot = Shoot(static_cast<Int16>(angle), s_.maxSpeed);
      if (Prefer(shot, best_)) best_ = shot;
    }
    return best_;
  }

 private:
  // Tries the angles in turn, each at its best speed, until a good shot turns up or the
  // budget is spent. Returns whether a good shot was found.
  bool TryAngles(const std::vector<int>& angles, int hint) {
    for (const int angle : angles) {
      if (Good(best_) || Spent()) break;
      if (angle < s_.minAngle || angle > s_.maxAngle || tried_[angle]) continue;
      tried_[angle] = true;
      const AimedShot shot = BestSpeedAt(static_cast<Int16>(angle), hint);
      hint = shot.aim.speed;
      if (Prefer(shot, best_)) best_ = shot;
    }
    return Good(best_);
  }

  // The angles around each of the given ones, nearest first.
  bool TryAround(const std::vector<int>& centres, int hint) {
    std::vector<int> angles;
    for (const int centre : centres) {
      for (const int offset : kAroundOffsets) angles.push_back(centre + offset);
    }
    return TryAngles(angles, hint);
  }

  // Shells at the panel's speed over the forward angles: the angles at which they pass over
  // the target, nearest the panel's angle first. After searches that found nothing, the
  // sweep starts a little later, so that it meets other angles.
  std::vector<int> Crossings() {
    std::vector<int> crossings;
    double lastPast = 0;
    const int start = s_.minAngle + shift_ % kSweepStep;
    for (int angle = start; angle <= kStraightUp; angle += kSweepStep) {
      const double past = Past(Shoot(static_cast<Int16>(angle), from_.speed));
      if (angle > start && (past < 0) != (lastPast < 0)) {
        crossings.push_back(
            static_cast<int>(std::lround(angle - kSweepStep * past / (past - lastPast))));
      }
      lastPast = past;
    }
    SortNearestThePanel(crossings);
    return crossings;
  }

  void SortNearestThePanel(std::vector<int>& angles) const {
    std::stable_sort(angles.begin(), angles.end(), [this](int a, int b) {
      return std::abs(a - from_.angle) < std::abs(b - from_.angle);
    });
  }

  AimedShot Shoot(Int16 angle, int speed) {
    AimedShot shot;
    shot.aim = {angle, static_cast<Int16>(speed)};
    shot.landing = TraceShot(s_, shooter_, angle, shot.aim.speed);
    flightTime_ += shot.landing.time;
    shot.miss =
        shot.landing.end == Flight::Landed ? std::fabs(shot.landing.x - targetX_) : kLostShellMiss;
    const int speedKeys = std::abs(speed - from_.speed);
    shot.keys = std::abs(angle - from_.angle) + speedKeys + (speedKeys > 0 ? 1 : 0) + 1;
    return shot;
  }

  // How far the shell came down from the shooter's gun toward the enemy, less how far the
  // target lies: below 0 short of it, above 0 beyond it.
  double Past(const AimedShot& shot) const { return (shot.landing.x - targetX_) * toward_; }

  bool Spent() const { return flightTime_ >= kFlightTimeBudget; }
  bool Safe(const AimedShot& shot) const { return !NearOwnGun(s_, shooter_, shot.landing); }
  bool Good(const AimedShot& shot) const { return Safe(shot) && shot.miss <= kAimTolerance; }

  bool Prefer(const AimedShot& a, const AimedShot& b) const {
    if (Safe(a) != Safe(b)) return Safe(a);
    if (Good(a) && Good(b)) return a.keys < b.keys;
    if (Good(a) != Good(b)) return Good(a);
    return a.miss < b.miss;
  }

  // At this angle, the speed whose shell comes down nearest the target. Where the shell
  // lands moves smoothly with the speed, so the target is first bracketed along the line
  // through two shots (going a little beyond it), then the bracket is narrowed down to two
  // neighbouring speeds, by the same line, or by halving where that stalls.
  AimedShot BestSpeedAt(Int16 angle, int hint) {
    const auto speedOf = [this](double speed) {
      return std::clamp(static_cast<int>(std::lround(speed)), int{s_.minSpeed}, int{s_.maxSpeed});
    };
    AimedShot last = Shoot(angle, hint);
    AimedShot next = Shoot(angle, speedOf(hint + (Past(last) < 0 ? 1 : -1) * kFirstSpeedStep));
    while ((Past(last) < 0) == (Past(next) < 0)) {
      const int moved = next.aim.speed - last.aim.speed;
      // The target out of reach, or no more time.
      if (moved == 0 || Spent()) return Prefer(last, next) ? last : next;
      const double slope = (Past(next) - Past(last)) / moved;
      // Along the line to a little past the target while the line leads there; else twice
      // as far on as the last move.
      int speed = next.aim.speed + 2 * moved;
      if (slope != 0 && -Past(next) / slope * moved > 0) {
        speed = speedOf(next.aim.speed - kOvershoot * Past(next) / slope);
        if (speed == next.aim.speed) speed += moved > 0 ? 1 : -1;
      }
      last = next;
      next = Shoot(angle, speedOf(speed));
    }
    AimedShot shortShot = Past(last) < 0 ? last : next;
    AimedShot longShot = Past(last) < 0 ? next : last;
    bool halve = false;
    while (std::abs(longShot.aim.speed - shortShot.aim.speed) > 1 && !Spent()) {
      const int a = shortShot.aim.speed;
      const int b = longShot.aim.speed;
      const double line = a + (b - a) * -Past(shortShot) / (Past(longShot) - Past(shortShot));
      int speed = halve ? (a + b) / 2 : static_cast<int>(std::lround(line));
      speed = std::clamp(speed, std::min(a, b) + 1, std::max(a, b) - 1);
      const AimedShot middle = Shoot(angle, speed);
      const int width = std::abs(b - a);
      (Past(middle) < 0 ? shortShot : longShot) = middle;
      halve = 2 * std::abs(longShot.aim.speed - shortShot.aim.speed) > width;
    }
    return Prefer(shortShot, longShot) ? shortShot : longShot;
  }

  const GameState& s_;
  const int shooter_;
  const double targetX_;
  const int toward_;
  const Aim from_;
  std::vector<bool> tried_;  // by angle
  double flightTime_ = 0;    // of all the shells flown
  const int shift_;          // where the sweep and the grid start, past the lowest angle
  AimedShot best_;           // the panel's own shot to begin with
};

}  // namespace

bool NearOwnGun(const GameState& s, int shooter, const Landing& landing) {
  return landing.end == Flight::Landed &&
         std::fabs(landing.x - s.gunX[shooter]) < kOwnGunSurroundings;
}

AimedShot FindShot(const GameState& s, int shooter, double targetX, int failures) {
  AimedShot shot = Search(s, shooter, targetX, failures).Run();
  shot.good = !NearOwnGun(s, shooter, shot.landing) && shot.miss <= kAimTolerance;
  return shot;
}

}  // namespace moonbarr
