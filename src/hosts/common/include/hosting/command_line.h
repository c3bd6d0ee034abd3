// The program's command line. One table of options serves the parsing, --help and the
// manual page: an option is added with its entry in the table and its field here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer.h"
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
  std::string computer;      // the guns the computer plays: left, right or both; or none
  std::optional<int> level;  // the computer's skill, 1..3
  std::string tail;          // the arguments that are not options, joined with single blanks
};

struct Option {
  std::string_view name;   // as typed, "--seed"
  std::string_view value;  // what the help calls its value, "N"; empty for a switch
  std::string_view help;   // what it does: a phrase in lower case, without a full stop
  // Stores the value in the command line (a switch is given an empty one); returns an empty
  // string, or why the value is wrong.
  std::string (*store)(CommandLine& line, const std::string& value);
};

// Every option, in the order of the help.
std::span<const Option> Options();

// What the program is, and what its arguments that are not options do.
inline constexpr std::string_view kTagline = "a two-player artillery duel under the moon";
inline constexpr std::string_view kSynopsis = "[options] [S1..S9]";
inline constexpr std::string_view kTailHelp =
    "S and a digit (S1 slowest, S9 fastest) sets the game speed; without it the game asks.";

// Reads the arguments after the program's name. On a wrong option or value returns nothing
// and sets error to one line naming it.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

// Why text cannot be a command tail, or an empty string. A DOS command tail holds no control
// characters (a line break in it could forge a line of a replay file), and it is valid UTF-8.
std::string TailError(std::string_view tail);

// The computer's level at each gun the command line gives it, or nothing when people play
// both guns.
std::optional<ComputerLevels> ComputerLevelsOf(const CommandLine& line);

// The text of --help, within 80 columns.
std::string UsageText();

}  // namespace moonbarr
