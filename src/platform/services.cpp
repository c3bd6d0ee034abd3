// Keyboard, clock, calendar, random numbers, data list, command line and strings.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine_state.h"
#include "platform/pc_timing.h"
#include "platform/program_exit.h"
#include "platform/text_services.h"

namespace moonbarr {

namespace {

// The program's constant data: the crater profile, the statistics columns and the rating
// columns.
const std::array<std::vector<std::string>, 3> kDataList = {{
    {"-1", "-4", "-7", "-9", "-7", "-4", "-1"},
    {"3", "51"},
    {"5", "50"},
}};

// Upper- and lower-case letters of the PC character set beyond A-Z.
constexpr std::array<std::pair<unsigned char, unsigned char>, 7> kLetterPairs = {
    {{128, 135}, {142, 132}, {143, 134}, {144, 130}, {153, 148}, {154, 129}, {165, 164}}};

// The configured start moved on by the host's Now(), so the date and time follow the host's clock.
CivilTime CurrentTime() {
  return AdvanceCivilTime(Pc().config.clock, Pc().host->Now());
}

std::string TwoDigits(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v % 100);
  return text;
}

// Has to run before a count is cast to size_t, where -1 would become a huge length and take the
// whole string.
void RequireNonNegative(int n, const char* what) {
  if (n < 0) Fatal(std::string(what) + " of " + std::to_string(n) + " characters");
}

}  // namespace

// ---- Keyboard ----

bool KeyWaiting() {
  return !Pc().keyboard.Empty();
}

// Does not wait: an empty buffer gives "". An extended key gives two bytes, a NUL and the scan
// code, so callers can tell it from a plain key by its length. The observer sees the key before
// the caller does.
std::string ReadKey() {
  Machine& pc = Pc();
  const auto key = pc.keyboard.Pop();
  if (!key) return "";
  if (pc.keyObserver) pc.keyObserver(*key);
  if (key->extended()) return std::string{'\0', static_cast<char>(key->scan)};
  return std::string(1, static_cast<char>(key->code));
}

void FlushKeyboard() {
  Pc().keyboard.Flush();
}

// Leaves the key in the buffer for ReadKey, and turns to the host only when nothing is there yet.
void AwaitKeyPress() {
  if (Pc().keyboard.Empty()) Pc().host->WaitForKey();
}

// ---- Clock, calendar and random numbers ----

double SecondsSinceMidnight() {
  const std::int64_t micros = MicrosecondsOfDay(CurrentTime());
  // Integer division drops the unfinished tick, so the result moves in steps of 1 /
  // kTicksPerSecond and two close calls may give the same value.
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
  // Rounds to the nearest second by hundredths: 500000 microseconds give 50 and round up, 499999
  // give 49 and do not. The modulo turns 23:59:59.5 into 00:00:00 instead of 24:00:00.
  if (t.microsecond / 10000 >= 50) seconds = (seconds + 1) % 86400;
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

std::uint32_t TimeOfDaySeed() {
  return Pc().config.seed;
}

void SeedRandom(std::uint32_t seed) {
  Pc().random.seed(seed);
}

double Random() {
  // Dividing by 2 to the 32nd puts a 32-bit draw in 0 up to but not including 1.
  return Pc().random() / 4294967296.0;
}

// ---- Data list ----

void RestoreData(int line) {
  // Lines count from 1 here but from 0 in dataLine: after RestoreData(2) the next ReadNumber gives
  // 3.
  if (line < 1 || line > static_cast<int>(kDataList.size())) {
    Fatal("the data list has no line " + std::to_string(line));
  }
  Pc().dataLine = line - 1;
  Pc().dataItem = 0;
}

double ReadNumber() {
  Machine& pc = Pc();
  while (pc.dataLine < static_cast<int>(kDataList.size()) &&
         pc.dataItem >= static_cast<int>(kDataList[static_cast<std::size_t>(pc.dataLine)].size())) {
    ++pc.dataLine;
    pc.dataItem = 0;
  }
  if (pc.dataLine >= static_cast<int>(kDataList.size())) Fatal("read past the end of the data");
  return Value(
      kDataList[static_cast<std::size_t>(pc.dataLine)][static_cast<std::size_t>(pc.dataItem++)]);
}

// ---- Command line, strings and exit ----

std::string CommandTail() {
  const std::string& tail = Pc().config.commandTail;
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? "" : tail.substr(first);
}

std::string Upper(std::string_view s) {
  std::string result(s);
  for (char& c : result) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
    // Compares u, the byte as it was read, not the changed c. It is unsigned because a plain char
    // may be negative, and 135 would then never match its pair and become 128.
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

// Positions count from 1, and 0 means not found: FindText(2, "abab", "ab") gives 3. An empty t is
// found at start itself, unless start lies past the end.
int FindText(int start, std::string_view s, std::string_view t) {
  if (start < 1) Fatal("text search from position " + std::to_string(start));
  if (start > static_cast<int>(s.size())) return 0;
  const auto at = s.find(t, static_cast<std::size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Mid(std::string_view s, int start, std::optional<int> length) {
  if (start < 1) Fatal("substring from position " + std::to_string(start));
  if (length) RequireNonNegative(*length, "substring");
  // substr throws for a position beyond the end, so this case is answered first. A length that is
  // too long is simply cut: Mid("HELLO", 4, 5) gives "LO".
  if (start > static_cast<int>(s.size())) return "";
  return std::string(s.substr(static_cast<std::size_t>(start - 1),
                              length ? static_cast<std::size_t>(*length) : std::string_view::npos));
}

std::string Left(std::string_view s, int n) {
  RequireNonNegative(n, "left part");
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string Right(std::string_view s, int n) {
  RequireNonNegative(n, "right part");
  // The cap keeps the subtraction below from wrapping under zero: Right("ab", 5) takes 2 and gives
  // "ab".
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - count));
}

int Length(std::string_view s) {
  return static_cast<int>(s.size());
}

// Reads the number a text starts with and ignores what follows: "12abc" gives 12, "abc" gives 0.
// Only accepted characters are copied to number, so strtod never meets the forms it would take
// beyond these, such as hexadecimal or "inf".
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
    // digits() stands first because || would skip it once any is true, and "1.5" would lose its 5.
    any = digits() || any;
  }
  if (!any) return 0;
  if (at + 1 < s.size() && (s[at] == 'E' || s[at] == 'e' || s[at] == 'D' || s[at] == 'd')) {
    std::string exponent = "e";
    std::size_t e = at + 1;
    if (s[e] == '+' || s[e] == '-') exponent += s[e++];
    // The exponent counts only if a digit follows: "2E+" stays 2, while "1D3" is passed on as
    // "1e3" and gives 1000.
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
  // Without the cast a byte such as 200 could come out negative where char is signed.
  return static_cast<unsigned char>(s[0]);
}

// Leaves by exception, so the callers' destructors run as the stack unwinds to the handler;
// control does not return to the caller.
void EndProgram() {
  throw ProgramExit(kExitNormal);
}

}  // namespace moonbarr
