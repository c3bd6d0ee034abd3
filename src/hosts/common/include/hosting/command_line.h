// The program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/civil_time.h"

namespace moonbarr {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::uint32_t> seed;
  std::optional<CivilTime> clock;
  bool mute = false;
  bool fullscreen = false;
  std::optional<int> scale;
  bool integerScale = false;
  std::string record;
  std::string replay;
  bool headless = false;
  std::optional<std::string> keys;
  std::string snapshots;
  std::string screenshot;
  std::string tail;  // the arguments that are not options, joined with single blanks
};

// Reads the arguments after the program's name. On a wrong option or value returns nothing
// and sets error to one line naming it.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

// The text of --help, within 80 columns.
std::string UsageText();

}  // namespace moonbarr
