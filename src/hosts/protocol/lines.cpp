/*
 * Turns a line of the conversation into a Message and a Message back into a line, both through the
 * table kWords, so that each first word is spelled in one place. ParseMessage checks the text,
 * splits it at the first blank and reads the rest by the kind its word names; FormatMessage goes
 * the other way. The functions for codes stand apart from these, and nothing here keeps state
 * between calls.
 */
#include "protocol/lines.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "machine/key_script.h"
#include "machine/utf8.h"
#include "machine/whole_number.h"
#include "platform/system_random.h"

namespace moonbarr {

namespace {

struct Word {
  std::string_view word;
  Message::Kind kind;
};

constexpr Word kWords[] = {
    {kGreetingWord, Message::Kind::Greeting},
    {"code", Message::Kind::Code},
    {"seed", Message::Kind::Seed},
    {"clock", Message::Kind::Clock},
    {"tail", Message::Kind::Tail},
    {"keys", Message::Kind::Keys},
    {"press", Message::Kind::Press},
    {"ping", Message::Kind::Ping},
    {"bye", Message::Kind::Bye},
    {"close", Message::Kind::Close},
};

std::string_view WordOf(Message::Kind kind) {
  for (const Word& word : kWords) {
    if (word.kind == kind) return word.word;
  }
  return "";
}

// A line is UTF-8 text without control characters; why says what else it is.
bool IsText(std::string_view line, std::string& why) {
  // NextCharacter moves at past the character it reads, so the loop has no step of its own.
  for (std::size_t at = 0; at < line.size();) {
    const auto ch = NextCharacter(line, at);
    if (!ch) {
      why = "a line that is not UTF-8";
      return false;
    }
    if (IsControlCharacter(*ch)) {
      why = "a line with a control character";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Message> ParseMessage(std::string_view line, std::string& why) {
  if (!IsText(line, why)) return std::nullopt;
  const auto space = line.find(' ');
  // Without a blank, space is npos and the word is the whole line. "ping " with a trailing blank
  // has a rest, though an empty one, and is refused below.
  const std::string_view word = line.substr(0, space);
  const bool hasRest = space != std::string_view::npos;
  const std::string_view rest = hasRest ? line.substr(space + 1) : std::string_view();
  Message message;
  const Word* known = nullptr;
  for (const Word& candidate : kWords) {
    if (candidate.word == word) known = &candidate;
  }
  // Set ahead for the returns that give no phrase of their own: an unknown word, and a ping or bye
  // with something after it. Success clears it.
  why = "a line that is not in the protocol";
  if (!known) return std::nullopt;
  message.kind = known->kind;
  switch (message.kind) {
    case Message::Kind::Greeting:
      message.text = line;
      break;
    case Message::Kind::Code:
    case Message::Kind::Tail:
    case Message::Kind::Close:
      // The rest is kept whole, further blanks and all; it may be empty.
      message.text = rest;
      break;
    case Message::Kind::Seed: {
      constexpr auto kLargest = std::numeric_limits<std::uint32_t>::max();
      const auto seed = WholeNumber(rest, std::uint32_t{0}, kLargest);
      if (!seed) {
        why = "a seed that is not a whole number from 0 to " + std::to_string(kLargest);
        return std::nullopt;
      }
      message.seed = *seed;
      break;
    }
    case Message::Kind::Clock: {
      const auto clock = ParseCivilTime(rest);
      if (!clock) {
        why = "a clock that is not YYYY-MM-DDTHH:MM:SS";
        return std::nullopt;
      }
      message.clock = *clock;
      break;
    }
    case Message::Kind::Keys:
    case Message::Kind::Press: {
      std::string error;
      // One line carries one key: a rest with a blank never reaches the script reader, and a
      // result of any size but one is refused, so front() below has a key to give. The reader's
      // own error is dropped for the fixed phrase.
      const auto keys =
          rest.find(' ') == std::string_view::npos ? ParseKeyScript(rest, error, 1) : std::nullopt;
      if (!keys || keys->size() != 1) {
        why = "a token that names no key";
        return std::nullopt;
      }
      message.key = keys->front();
      break;
    }
    case Message::Kind::Ping:
    case Message::Kind::Bye:
      if (hasRest) return std::nullopt;
      break;
  }
  why.clear();
  return message;
}

std::string FormatMessage(const Message& message) {
  const std::string word(WordOf(message.kind));
  switch (message.kind) {
    case Message::Kind::Greeting:
      // A greeting's text already begins with its word, as ParseMessage stored it.
      return message.text;
    case Message::Kind::Code:
    case Message::Kind::Tail:
    case Message::Kind::Close:
      return word + " " + message.text;
    case Message::Kind::Seed:
      return word + " " + std::to_string(message.seed);
    case Message::Kind::Clock:
      return word + " " + FormatCivilTime(message.clock);
    case Message::Kind::Keys:
    case Message::Kind::Press:
      return word + " " + KeyName(message.key);
    case Message::Kind::Ping:
    case Message::Kind::Bye:
      break;
  }
  return word;
}

std::optional<std::string> RandomCode(std::size_t length, std::string& error) {
  unsigned char bytes[256];
  // A length beyond the buffer is refused before anything is written to it; both failures are
  // errno values, for strerror.
  const int why = length > sizeof bytes ? EINVAL : SystemRandom(bytes, length);
  if (why != 0) {
    error =
        std::string("cannot draw a code from the system's random source: ") + std::strerror(why);
    return std::nullopt;
  }
  static_assert(kCodeAlphabet.size() == 32, "each random byte picks a letter by its low 5 bits");
  std::string code;
  // 256 is a multiple of 32, so every character is equally likely: each stands for eight byte
  // values. A byte of 200 gives 200 % 32 = 8, the letter J.
  for (std::size_t i = 0; i < length; ++i) code += kCodeAlphabet[bytes[i] % kCodeAlphabet.size()];
  return code;
}

std::optional<std::string> MakeCode(std::string& error) {
  return RandomCode(kCodeLength, error);
}

// Gathers the differing bits of all the characters and looks at them only at the end. Unequal
// lengths return at once, and case counts: a caller that takes either case must fold it first.
bool CodesMatch(std::string_view given, std::string_view code) {
  if (given.size() != code.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    differ |= static_cast<unsigned char>(given[i] ^ code[i]);
  }
  return differ == 0;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  // The <= lets a line that ends in a blank yield its last, empty word, and an empty line yield
  // one empty word. The words are views into line and live no longer than its text.
  while (at <= line.size()) {
    auto blank = line.find(' ', at);
    if (blank == std::string_view::npos) blank = line.size();
    words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

}  // namespace moonbarr
