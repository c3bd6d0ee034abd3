// What the page's screen reader hears: at each key wait, what a sighted player has seen
// change on the screen since the last one, from what the game hands its host. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flow/game_host.h"

namespace moonbarr {

struct Speech {
  std::vector<std::string> lines;  // to say at once, in order
  std::string setting;             // the angle or speed being set: to say once it rests
  std::string screen;              // what the picture shows, as its name
};

// Follows one run's key waits.
class Narrator {
 public:
  Speech KeyWait(const KeyWaitInfo& wait);

 private:
  std::optional<KeyWaitInfo> last_;
};

}  // namespace moonbarr
