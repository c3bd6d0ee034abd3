// Replay files: the seed, start clock, command tail and keys of a series, so that it can
// be played again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/civil_time.h"
#include "machine/keyboard_buffer.h"

namespace moonbarr {

// The game's behaviour as far as a replay sees it. Raise it with every change that makes
// the same seed, clock, tail and keys play differently: a replay of another behaviour is
// then refused instead of playing a different series. A file without a behaviour line is
// of behaviour 1.
inline constexpr int kReplayBehaviour = 1;

// What a replay file may hold: lines of at most kMaxReplayLine bytes, kMaxReplayBytes in
// all (room for a recording of kMaxScriptKeys keys), and at most kMaxScriptKeys keys.
inline constexpr std::size_t kMaxReplayLine = 64 * 1024;
inline constexpr std::size_t kMaxReplayBytes = 32 * 1024 * 1024;

struct Replay {
  std::uint32_t seed = 0;
  CivilTime clock;
  std::string tail;
  std::vector<KeyPress> keys;
};

// Reads a replay file line by line, within the bounds above. Lines may end in CR LF and
// the file may begin with a UTF-8 byte-order mark, as editors on other systems write
// them. On a file that cannot be read, is out of bounds or is malformed, returns nothing
// and sets error to one short line that names the file.
std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error);
// The same for a replay file's text already in memory, named in error lines by name.
std::optional<Replay> ReadReplayText(std::string_view text, const std::string& name,
                                     std::string& error);

// The text of a replay file: its header, then one line for each key taken.
std::string ReplayHeader(std::uint32_t seed, const CivilTime& clock, const std::string& tail);
std::string ReplayKeyLine(KeyPress key);

// Writes a replay file as the series goes: the header at once, then each key taken,
// flushed at every key so that the file is usable however the program ends. Every write
// is checked: each call returns an empty string, or the one line that says what went
// wrong, naming the file and the system's reason. After a failure the recorder writes
// nothing more and says nothing more.
class ReplayRecorder {
 public:
  ReplayRecorder() = default;
  ~ReplayRecorder();
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  std::string Open(const std::string& path, std::uint32_t seed, const CivilTime& clock,
                   const std::string& tail);
  std::string KeyTaken(KeyPress key);
  // Closes the file at the end of the run (the last chance for a write to fail).
  std::string Close();

 private:
  std::string Write(const std::string& text);
  std::string Failed() const;

  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace moonbarr
