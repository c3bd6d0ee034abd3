#include "hosting/replay_file.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "machine/key_script.h"

namespace moonbarr {

namespace {

constexpr const char* kHeader = "moonbarr-replay 1";

// A text's lines, as std::getline gives them (the last needs no line end), without the
// streams that would weigh down the browser build.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool Next(std::string& line) {
    if (rest_.empty()) return false;
    const auto end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? "" : rest_.substr(end + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<Replay> ParseReplay(const std::string& text, std::string& error) {
  Lines lines(text);
  std::string line;
  int number = 0;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  if (!lines.Next(line) || (++number, line != kHeader)) {
    error = "not a moonbarr replay file (the first line must be '" + std::string(kHeader) + "')";
    return std::nullopt;
  }
  Replay replay;
  bool haveSeed = false;
  bool haveClock = false;
  while (lines.Next(line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "seed") {
      std::uint32_t seed = 0;
      const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), seed);
      if (ec != std::errc{} || end != rest.data() + rest.size() || rest.empty()) {
        return fail("the seed '" + rest + "' is not a whole number from 0 to 4294967295");
      }
      replay.seed = seed;
      haveSeed = true;
    } else if (word == "clock") {
      const auto clock = ParseCivilTime(rest);
      if (!clock) return fail("the clock '" + rest + "' is not YYYY-MM-DDTHH:MM:SS");
      replay.clock = *clock;
      haveClock = true;
    } else if (word == "tail") {
      replay.tail = rest;
    } else if (word == "keys") {
      std::string why;
      const auto keys = ParseKeyScript(rest, why);
      if (!keys) return fail(why);
      replay.keys.insert(replay.keys.end(), keys->begin(), keys->end());
    } else {
      return fail("unknown entry '" + word + "'");
    }
  }
  if (!haveSeed) return fail("no seed");
  if (!haveClock) return fail("no clock");
  return replay;
}

std::string ReplayHeader(std::uint32_t seed, const CivilTime& clock, const std::string& tail) {
  return std::string(kHeader) + "\nseed " + std::to_string(seed) + "\nclock " +
         FormatCivilTime(clock) + "\ntail " + tail + "\n";
}

std::string ReplayKeyLine(KeyPress key) {
  return "keys " + KeyName(key) + "\n";
}

std::string ReplayRecorder::Open(const std::string& path, std::uint32_t seed,
                                 const CivilTime& clock, const std::string& tail) {
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_) return "cannot write the replay file " + path + ": " + std::strerror(errno);
  out_ << ReplayHeader(seed, clock, tail) << std::flush;
  if (!out_) return "cannot write the replay file " + path + ": " + std::strerror(errno);
  return "";
}

void ReplayRecorder::KeyTaken(KeyPress key) {
  out_ << ReplayKeyLine(key) << std::flush;
}

}  // namespace moonbarr
