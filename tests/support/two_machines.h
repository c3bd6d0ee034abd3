// Two machines playing one series, for the network game's tests and its benchmark: the keys
// each machine's person types, and the real program run beside the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace moonbarr::test {

// A series played at one keyboard from the script, split into the keys of the host's person
// and the guest's: each at his own player's key waits, and both the farewell key.
struct SplitSeries {
  std::vector<KeyPress> host;
  std::vector<KeyPress> guest;
  int keyWaits = 0;  // of the whole series
  int games = 0;
};
SplitSeries SplitAtOneKeyboard(std::uint32_t seed, const std::string& script);

// A key script that types the keys.
std::string ScriptOf(const std::vector<KeyPress>& keys);

// The real program, headless unless told otherwise, with its standard output on a pipe and
// its standard error in a file. It is killed if it still runs when the object goes.
class Program {
 public:
  Program(const std::vector<std::string>& args, std::string errorsPath, bool headless = true);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Where a host waits and its code, from its first line; nothing if it says otherwise.
  std::optional<std::pair<std::uint16_t, std::string>> PortAndCode();
  // The code of a host at a relay, from its first line; nothing if it says otherwise.
  std::optional<std::string> RelayCode();
  // The next line on its standard output, without its line feed.
  std::string NextLine();
  // The exit status; nothing when it still ran after the seconds, and was killed.
  std::optional<int> Wait(int seconds);
  std::string Errors() const;
  void Signal(int signal) const;
  pid_t pid() const { return pid_; }

 private:
  std::string errorsPath_;
  int output_ = -1;
  pid_t pid_ = 0;
};

}  // namespace moonbarr::test
