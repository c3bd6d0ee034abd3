// Replay files: the seed, start clock, command tail and keys of a series, so that it can
// be played again.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "machine/civil_time.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

struct Replay {
  std::uint32_t seed = 0;
  CivilTime clock;
  std::string tail;
  std::vector<KeyPress> keys;
};

// Reads a replay file's text; on a malformed one returns nothing and says why in error.
std::optional<Replay> ParseReplay(const std::string& text, std::string& error);

// The text of a replay file: its header, then one line for each key taken.
std::string ReplayHeader(std::uint32_t seed, const CivilTime& clock, const std::string& tail);
std::string ReplayKeyLine(KeyPress key);

// Writes a replay file as the series goes: the header at once, then each key taken,
// flushed at every key so that the file is usable however the program ends.
class ReplayRecorder {
 public:
  // Returns an empty string, or what went wrong.
  std::string Open(const std::string& path, std::uint32_t seed, const CivilTime& clock,
                   const std::string& tail);
  void KeyTaken(KeyPress key);

 private:
  std::ofstream out_;
};

}  // namespace moonbarr
