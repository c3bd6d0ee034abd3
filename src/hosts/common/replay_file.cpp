/*
 * Reads and writes a series as lines of text, each a word, a blank and the rest. ParseReplay wants
 * the header line first and then takes the entries in any order; the recorder writes the header,
 * seed, clock and tail when it opens, and a keys line for each key after that. The words on both
 * sides belong together: one changed only here or there makes new recordings unreadable.
 */
#include "hosting/replay_file.h"

#include <cstring>
#include <limits>
#include <sstream>

#include "hosting/command_line.h"
#include "machine/key_script.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"

namespace moonbarr {

namespace {
constexpr const char* kHeader = "moonbarr-replay 1";
}

std::optional<Replay> ParseReplay(const std::string& text, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // number is captured by reference, so the message names the line last read.
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  if (!std::getline(lines, line) || (++number, line != kHeader)) {
    error = "not a moonbarr replay file (the first line must be '" + std::string(kHeader) + "')";
    return std::nullopt;
  }
  Replay replay;
  bool haveSeed = false;
  bool haveClock = false;
  while (std::getline(lines, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF line in place, and it would spoil the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Only the first blank divides, so a tail may hold blanks itself. A line without one is all
    // word, with an empty rest.
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "seed") {
      constexpr auto kLargest = std::numeric_limits<std::uint32_t>::max();
      const auto seed = WholeNumber(rest, std::uint32_t{0}, kLargest);
      if (!seed) {
        return fail("the seed " + Quoted(rest) + " is not a whole number from 0 to " +
                    std::to_string(kLargest));
      }
      replay.seed = *seed;
      haveSeed = true;
    } else if (word == "clock") {
      const auto clock = ParseCivilTime(rest);
      if (!clock) return fail("the clock " + Quoted(rest) + " is not YYYY-MM-DDTHH:MM:SS");
      replay.clock = *clock;
      haveClock = true;
    } else if (word == "tail") {
      if (const std::string why = TailError(rest); !why.empty()) return fail(why);
      replay.tail = rest;
    } else if (word == "keys") {
      std::string why;
      const auto keys = ParseKeyScript(rest, why);
      if (!keys) return fail(why);
      // Keys add up over the lines, while a second seed, clock or tail replaces the first.
      replay.keys.insert(replay.keys.end(), keys->begin(), keys->end());
    } else {
      return fail("unknown entry " + Quoted(word));
    }
  }
  // A tail and keys may be missing, but not the seed and the clock.
  if (!haveSeed) return fail("no seed");
  if (!haveClock) return fail("no clock");
  return replay;
}

std::string ReplayRecorder::Open(const std::string& path, std::uint32_t seed,
                                 const CivilTime& clock, const std::string& tail) {
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_) return "cannot write the replay file " + Quoted(path) + ": " + std::strerror(errno);
  out_ << kHeader << "\nseed " << seed << "\nclock " << FormatCivilTime(clock) << "\ntail " << tail
       << "\n"
       << std::flush;
  // Tested again after the flush, since a failed write shows only then.
  if (!out_) return "cannot write the replay file " + Quoted(path) + ": " + std::strerror(errno);
  return "";
}

void ReplayRecorder::KeyTaken(KeyPress key) {
  out_ << "keys " << KeyName(key) << "\n" << std::flush;
}

}  // namespace moonbarr
