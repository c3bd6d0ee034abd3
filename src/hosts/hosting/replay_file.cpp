/*
 * Reads recorded games back into a Replay and writes new ones as the game runs. A file and a text
 * in memory offer the same Next and Failed, so one parser serves both: bytes pass through a line
 * reader that enforces the size bounds, then each line is split into a word and the rest and
 * checked. Writing starts with the header lines and adds one line for each key, flushed as it
 * comes. Failures travel as messages: the readers fill error and return nothing, while the
 * recorder returns a text that is empty on success.
 */
#include "hosting/replay_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "hosting/command_line.h"
#include "machine/key_script.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"
#include "platform/files.h"

namespace moonbarr {

namespace {

constexpr const char* kHeader = "moonbarr-replay 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where a replay's bytes come from: a file...
class FileBytes {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  int Next() {
    if (at_ == filled_) {
      // Refills only once the buffer is used up. A read of zero bytes means the end or a failure,
      // which Failed tells apart.
      filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      at_ = 0;
      if (filled_ == 0) return EOF;
    }
    // Goes through unsigned char so that a byte 0xFF comes out as 255 and cannot be mistaken for
    // EOF.
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  std::array<char, 65536> buffer_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
};

// ...or a text in memory (a file dropped on the web page).
class TextBytes {
 public:
  explicit TextBytes(std::string_view text) : text_(text) {}
  int Next() { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : EOF; }
  bool Failed() const { return false; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Reads one line at a time, within the replay file's bounds.
template <typename Bytes>
class LineReader {
 public:
  enum class Result { kLine, kEnd, kTooLong, kTooLarge, kFailed };

  explicit LineReader(Bytes bytes) : bytes_(bytes) {}

  // The next line, without its end (LF or CR LF).
  Result Next(std::string& line) {
    line.clear();
    int c = 0;
    while ((c = bytes_.Next()) != EOF) {
      // Counts line ends too, so the bound holds for the whole input however short its lines are.
      if (++count_ > kMaxReplayBytes) return Result::kTooLarge;
      if (c == '\n') break;
      if (line.size() == kMaxReplayLine) return Result::kTooLong;
      line.push_back(static_cast<char>(c));
    }
    // A last line without LF is still a line: "a", LF, "b" gives a, then b, then kEnd. When the
    // read failed, the part of a line gathered so far is dropped.
    if (c == EOF) {
      if (bytes_.Failed()) return Result::kFailed;
      if (line.empty()) return Result::kEnd;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Result::kLine;
  }

 private:
  Bytes bytes_;
  std::size_t count_ = 0;
};

// Reads a replay from its bytes. name is how error lines name it; cannotRead says, in error,
// why the bytes could not be read.
template <typename Bytes, typename CannotRead>
std::optional<Replay> ReadReplay(Bytes bytes, const std::string& name, CannotRead cannotRead,
                                 std::string& error) {
  using Reader = LineReader<Bytes>;
  Reader reader(bytes);
  std::string line;
  int number = 0;
  // Returns nullopt so that the parser can write "return fail(...)"; next uses it only for the
  // message.
  const auto fail = [&](const std::string& why) {
    error = name + ": line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  // The next line, or nothing when the file is at its end or out of bounds (error says).
  const auto next = [&]() -> bool {
    ++number;
    switch (reader.Next(line)) {
      case Reader::Result::kLine:
        return true;
      case Reader::Result::kEnd:
        return false;
      case Reader::Result::kTooLong:
        fail("longer than " + std::to_string(kMaxReplayLine) + " bytes");
        return false;
      case Reader::Result::kTooLarge:
        error = name + ": larger than " + std::to_string(kMaxReplayBytes / (1024 * 1024)) +
                " MB, more than a replay file can hold";
        return false;
      case Reader::Result::kFailed:
        cannotRead();
        return false;
    }
    return false;
  };

  const typename Reader::Result header = reader.Next(line);
  if (header == Reader::Result::kFailed) {
    cannotRead();
    return std::nullopt;
  }
  number = 1;
  if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  if (header != Reader::Result::kLine || line != kHeader) {
    error = name + ": not a moonbarr replay file (the first line must be '" + kHeader + "')";
    return std::nullopt;
  }
  Replay replay;
  bool haveSeed = false;
  bool haveClock = false;
  while (next()) {
    if (line.empty()) continue;
    // "seed 42" splits into "seed" and "42". A line without a space is all word, with an empty
    // rest.
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "seed") {
      constexpr auto kLargest = std::numeric_limits<std::uint32_t>::max();
      const auto seed = WholeNumber(rest, std::uint32_t{0}, kLargest);
      if (!seed) {
        return fail("the seed " + Quoted(rest, kQuotedPiece) + " is not a whole number from 0 to " +
                    std::to_string(kLargest));
      }
      replay.seed = *seed;
      haveSeed = true;
    } else if (word == "behaviour") {
      const auto behaviour = WholeNumber(rest, 0, std::numeric_limits<int>::max());
      if (!behaviour)
        return fail("the behaviour " + Quoted(rest, kQuotedPiece) + " is not a whole number");
      if (*behaviour != kReplayBehaviour) {
        return fail("recorded for behaviour " + std::to_string(*behaviour) +
                    " of the game; this moonbarr plays behaviour " +
                    std::to_string(kReplayBehaviour) + " and would not play it the same");
      }
    } else if (word == "clock") {
      const auto clock = ParseCivilTime(rest);
      if (!clock)
        return fail("the clock " + Quoted(rest, kQuotedPiece) + " is not YYYY-MM-DDTHH:MM:SS");
      replay.clock = *clock;
      haveClock = true;
    } else if (word == "tail") {
      if (const std::string why = TailError(rest); !why.empty()) return fail(why);
      replay.tail = rest;
    } else if (word == "keys") {
      std::string why;
      // Key lines add up over the file, so each is parsed against what is left of kMaxScriptKeys,
      // not the full number.
      const auto keys = ParseKeyScript(rest, why, kMaxScriptKeys - replay.keys.size());
      if (!keys) return fail(why);
      replay.keys.insert(replay.keys.end(), keys->begin(), keys->end());
    } else {
      return fail("unknown entry " + Quoted(word, kQuotedPiece));
    }
  }
  // next returns false both at the end and on an error, and only error tells them apart. It must
  // therefore be empty when the parser is called.
  if (!error.empty()) return std::nullopt;
  if (!haveSeed) return fail("no seed");
  if (!haveClock) return fail("no clock");
  return replay;
}

}  // namespace

std::optional<Replay> ReadReplayFile(const std::string& path, std::string& error) {
  // Opened in binary, so the bytes arrive untranslated and LineReader deals with CR LF itself.
  // FileBytes only borrows the handle, which stays open until this function returns.
  const std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, "rb"));
  const auto cannotRead = [&] {
    error = "cannot read the replay file " + Quoted(path) + ": " + std::strerror(errno);
  };
  if (!file) {
    cannotRead();
    return std::nullopt;
  }
  return ReadReplay(FileBytes(file.get()), Quoted(path), cannotRead, error);
}

std::optional<Replay> ReadReplayText(std::string_view text, const std::string& name,
                                     std::string& error) {
  return ReadReplay(
      TextBytes(text), Quoted(name), [] {}, error);
}

// The lines are in the form ReadReplay takes. An empty tail still gets its line, "tail " with
// nothing after the space, and reads back as empty.
std::string ReplayHeader(std::uint32_t seed, const CivilTime& clock, const std::string& tail) {
  return std::string(kHeader) + "\nbehaviour " + std::to_string(kReplayBehaviour) + "\nseed " +
         std::to_string(seed) + "\nclock " + FormatCivilTime(clock) + "\ntail " + tail + "\n";
}

// One line for each key: the reader joins them again in order, so a recording can stop after any
// of them.
std::string ReplayKeyLine(KeyPress key) {
  return "keys " + KeyName(key) + "\n";
}

ReplayRecorder::~ReplayRecorder() {
  if (file_) std::fclose(file_);
}

std::string ReplayRecorder::Failed() const {
  return "cannot write the replay file " + Quoted(path_) + ": " + std::strerror(errno);
}

// Expects that no file is open yet, since file_ is overwritten. Writes the header at once, so even
// a run without keys leaves a replay.
std::string ReplayRecorder::Open(const std::string& path, std::uint32_t seed,
                                 const CivilTime& clock, const std::string& tail) {
  path_ = path;
  file_ = OpenFile(path, "wb");
  if (!file_) return Failed();
  return Write(ReplayHeader(seed, clock, tail));
}

std::string ReplayRecorder::KeyTaken(KeyPress key) {
  return Write(ReplayKeyLine(key));
}

// Flushes after each text, so the keys taken so far have left the program's buffer if the run ends
// abruptly. After a failure file_ is null, and later calls do nothing: the error is reported once.
std::string ReplayRecorder::Write(const std::string& text) {
  if (!file_) return "";  // a write has failed already, and said so
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    // The message is built before fclose, which may change errno.
    const std::string failed = Failed();
    std::fclose(file_);
    file_ = nullptr;
    return failed;
  }
  return "";
}

std::string ReplayRecorder::Close() {
  if (!file_) return "";
  // fclose ends the stream even when it fails, so the pointer is cleared either way and the
  // destructor will not close it again.
  const int closed = std::fclose(file_);
  file_ = nullptr;
  return closed == 0 ? "" : Failed();
}

}  // namespace moonbarr
