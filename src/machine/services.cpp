// Keyboard, clock, calendar, random numbers, data list, command line and strings.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/pc_timing.h"
#include "machine/program_exit.h"
#include "machine/text_services.h"
#include "machine_state.h"

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

// Upper- and lower-case letters of the PC character set beyond A-Z.
constexpr std::array<std::pair<unsigned char, unsigned char>, 7> kLetterPairs = {
    {{128, 135}, {142, 132}, {143, 134}, {144, 130}, {153, 148}, {154, 129}, {165, 164}}};

CivilTime CurrentTime() {
  return AdvanceCivilTime(TheMachine().config.clock, TheMachine().host->Now());
}

std::string TwoDigits(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v % 100);
  return text;
}

// The string functions call this before casting a count to size_t, where a negative number would
// become a huge one.
void RequireNonNegative(int n, const char* what) {
  if (n < 0) Fatal(std::string(what) + " of " + std::to_string(n) + " characters");
}

}  // namespace

// ---- Keyboard ----

bool KeyWaiting() {
  return !TheMachine().keyboard.Empty();
}

std::string ReadKey() {
  Machine& machine = TheMachine();
  const auto key = machine.keyboard.Pop();
  if (!key) return "";
  // The observer sees a key when the program takes it, not when it is pressed, and is not called
  // for an empty buffer.
  if (machine.config.keyObserver) machine.config.keyObserver(*key);
  // An extended key is returned as two characters, a zero byte and the scan code. The braces build
  // the string from a list of characters, which keeps the zero byte.
  if (key->extended()) return std::string{'\0', static_cast<char>(key->scan)};
  return std::string(1, static_cast<char>(key->code));
}

void FlushKeyboard() {
  TheMachine().keyboard.Flush();
}

void AwaitKeyPress() {
  // The key is not taken out here; ReadKey still has to fetch it.
  if (TheMachine().keyboard.Empty()) TheMachine().host->WaitForKey();
}

// ---- Clock, calendar and random numbers ----

double SecondsSinceMidnight() {
  const std::int64_t micros = MicrosecondsOfDay(CurrentTime());
  // The integer division drops the part of a tick already begun, so the result moves in whole
  // ticks and stays the same between them.
  const std::int64_t ticks = NsToCycles(micros * 1000) / kCyclesPerTick;
  return static_cast<double>(ticks) / kTicksPerSecond;
}

std::string DateText() {
  const CivilTime t = CurrentTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
  return text;
}

std::string TimeText() {
  const CivilTime t = CurrentTime();
  int seconds = (t.hour * 60 + t.minute) * 60 + t.second;
  // Half a second or more rounds up to the next second. The remainder handles the end of the day:
  // 23:59:59.5 becomes 86400 and then 0, shown as 00:00:00.
  if (t.microsecond / 10000 >= 50) seconds = (seconds + 1) % 86400;
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

std::uint32_t TimeOfDaySeed() {
  return TheMachine().config.seed;
}

void SeedRandom(std::uint32_t seed) {
  TheMachine().random.seed(seed);
}

double Random() {
  // The generator yields 0..4294967295, so dividing by one more than its maximum gives a result
  // from 0 up to but not including 1.
  return TheMachine().random() / 4294967296.0;
}

// ---- Data list ----

void LoadData(std::span<const std::string_view> lines) {
  Machine& machine = TheMachine();
  machine.data.clear();
  for (const std::string_view line : lines) {
    std::vector<std::string>& items = machine.data.emplace_back();
    std::size_t from = 0;
    // Each comma ends one item, and the step expression moves from just past it before searching
    // again. Empty items are kept: "5,,7" gives three.
    for (std::size_t comma = line.find(','); comma != std::string_view::npos;
         comma = line.find(',', from = comma + 1)) {
      items.emplace_back(line.substr(from, comma - from));
    }
    // What follows the last comma is an item too, so even an empty line holds one, which
    // ReadNumber reads as 0.
    items.emplace_back(line.substr(from));
  }
  machine.dataLine = 0;
  machine.dataItem = 0;
}

void RestoreData(int line) {
  Machine& machine = TheMachine();
  if (line < 1 || line > static_cast<int>(machine.data.size())) {
    Fatal("the data list has no line " + std::to_string(line));
  }
  // Callers count lines from 1, the read position from 0.
  machine.dataLine = line - 1;
  machine.dataItem = 0;
}

double ReadNumber() {
  Machine& machine = TheMachine();
  const auto lines = static_cast<int>(machine.data.size());
  const auto& data = machine.data;
  // The position may rest just past a line's last item, and moving on is left to the next read.
  // With the lines "1,2" and "3", the third read finds item 2 of 2, steps to the second line and
  // returns 3.
  while (machine.dataLine < lines &&
         machine.dataItem >=
             static_cast<int>(data[static_cast<std::size_t>(machine.dataLine)].size())) {
    ++machine.dataLine;
    machine.dataItem = 0;
  }
  if (machine.dataLine >= lines) Fatal("read past the end of the data");
  return Value(data[static_cast<std::size_t>(machine.dataLine)]
                   [static_cast<std::size_t>(machine.dataItem++)]);
}

// ---- Command line and strings ----

std::string CommandTail() {
  const std::string& tail = TheMachine().config.commandTail;
  // Only leading blanks are cut; a tail of nothing but blanks becomes empty.
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? "" : tail.substr(first);
}

std::string Upper(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
    // Comparing u, the byte as it was, keeps a letter from being converted twice. It is unsigned
    // because the codes in the table lie above 127, where a plain char may be negative.
    for (const auto& [upper, lower] : kLetterPairs) {
      if (u == lower) c = static_cast<char>(upper);
    }
  }
  return result;
}

std::string Lower(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') c = static_cast<char>(u + 32);
    for (const auto& [upper, lower] : kLetterPairs) {
      if (u == upper) c = static_cast<char>(lower);
    }
  }
  return result;
}

int FindText(int start, std::string_view s, std::string_view t) {
  if (start < 1) Fatal("text search from position " + std::to_string(start));
  if (start > static_cast<int>(s.size())) return 0;
  // Positions count from 1 and 0 means not found: searching "banana" for "an" from 3 starts at
  // index 2, finds index 3 and returns 4.
  const auto at = s.find(t, static_cast<std::size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Mid(std::string_view s, int start, std::optional<int> length) {
  if (start < 1) Fatal("substring from position " + std::to_string(start));
  if (length) RequireNonNegative(*length, "substring");
  if (start > static_cast<int>(s.size())) return "";
  // substr shortens a length that runs past the end, so Mid("HELLO", 4, 5) is "LO".
  return std::string(s.substr(static_cast<std::size_t>(start - 1),
                              length ? static_cast<std::size_t>(*length) : std::string_view::npos));
}

std::string Left(std::string_view s, int n) {
  RequireNonNegative(n, "left part");
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string Right(std::string_view s, int n) {
  RequireNonNegative(n, "right part");
  // Without the cap, a count above the size would make the subtraction below wrap around.
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - count));
}

int Length(std::string_view s) {
  return static_cast<int>(s.size());
}

// Reads the number at the front of the text and ignores what follows it: "12abc" gives 12. Text
// without a digit gives 0 rather than an error.
double Value(std::string_view s) {
  std::size_t at = s.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  std::string number;
  if (s[at] == '+' || s[at] == '-') number += s[at++];
  const auto digits = [&] {
    bool any = false;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      number += s[at++];
      any = true;
    }
    return any;
  };
  bool any = digits();
  if (at < s.size() && s[at] == '.') {
    number += s[at++];
    // digits() comes first so that it runs even when whole digits were found; ".5" and "5." both
    // count as numbers.
    any = digits() || any;
  }
  if (!any) return 0;
  if (at + 1 < s.size() && (s[at] == 'E' || s[at] == 'e' || s[at] == 'D' || s[at] == 'd')) {
    std::string exponent = "e";
    std::size_t e = at + 1;
    if (s[e] == '+' || s[e] == '-') exponent += s[e++];
    // The exponent is taken over only once a digit is seen, so "1E+" stays 1. A D is passed on as
    // e, which strtod understands: "1D3" gives 1000.
    if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
      at = e;
      number += exponent;
      digits();
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

std::string CharOf(int code) {
  if (code < 0 || code > 255) Fatal("character code " + std::to_string(code) + " is not 0..255");
  return std::string(1, static_cast<char>(code));
}

int CodeOf(std::string_view s) {
  if (s.empty()) Fatal("the code of an empty string");
  // The unsigned cast keeps codes above 127 from coming out negative.
  return static_cast<unsigned char>(s[0]);
}

}  // namespace moonbarr
