// A battlefield as a game start makes it, from a seed, without the opening screens: for the
// computer's tests and its benchmark, which fire shells over many fixed landscapes.
#pragma once

#include <cstdint>

#include "machine/host.h"

namespace moonbarr::test {

// A host on which every wait passes at once and no key is ever typed.
class QuietHost : public Host {
 public:
  std::int64_t Now() override { return now_; }
  void SleepUntil(std::int64_t deadline) override;
  void WaitForKey() override;

 private:
  std::int64_t now_ = 0;
};

// Starts a fresh machine on the host with the seed and runs the start-up, the graphics
// screen and one game start at the fastest speed. The left player is to move.
void FreshBattlefield(Host& host, std::uint32_t seed);

}  // namespace moonbarr::test
