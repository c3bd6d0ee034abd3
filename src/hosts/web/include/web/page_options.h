// What the page's address sets for a run, so that a game can be shared and a test can pin
// it: ?seed=7&speed=5&clock=1994-03-01T09:05:00, each optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/civil_time.h"

namespace moonbarr {

struct PageOptions {
  std::optional<std::uint32_t> seed;
  std::optional<int> speed;  // 1..9, which skips the speed question
  std::optional<CivilTime> clock;
};

// Reads the query of the page's address, with or without its '?', percent-encoded or not.
// Other settings are left to the page. On a bad value returns nothing and sets error to
// one line that names it.
std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error);

}  // namespace moonbarr
