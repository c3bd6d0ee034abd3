/*
 * Converts calendar times to and from fixed-width text and moves them forward by nanoseconds.
 * Parsing accepts only complete, real dates and times, so its results can go straight to the
 * arithmetic. That splits a time into a date and the microseconds since midnight, adds to the
 * latter and carries whole days over into the date.
 */
#include "machine/civil_time.h"

#include <chrono>
#include <cstdio>

#include "machine/forbidden.h"

namespace moonbarr {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// The caller must have checked that text holds at + digits characters. Signs and blanks are
// refused, since each character must be a digit.
bool ReadNumber(std::string_view text, std::size_t at, std::size_t digits, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<CivilTime> ParseCivilTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  CivilTime t;
  if (!ReadNumber(text, 0, 4, t.year) || !ReadNumber(text, 5, 2, t.month) ||
      !ReadNumber(text, 8, 2, t.day) || !ReadNumber(text, 11, 2, t.hour) ||
      !ReadNumber(text, 14, 2, t.minute) || !ReadNumber(text, 17, 2, t.second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(t.year),
                                         std::chrono::month(static_cast<unsigned>(t.month)),
                                         std::chrono::day(static_cast<unsigned>(t.day))};
  // ok() knows the lengths of months and leap years: 2023-02-29 is refused, 2024-02-29 passes.
  if (t.year < 1980 || t.year > 2099 || !date.ok() || t.hour > 23 || t.minute > 59 ||
      t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::string FormatCivilTime(const CivilTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::int64_t MicrosecondsOfDay(const CivilTime& t) {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1'000'000LL + t.microsecond;
}

// The sum of start's time of day and ns must not be negative, as / and % round towards zero. From
// 23:59:59.5, 700'000'000 ns give 86'400'200'000 microseconds: one day, and 00:00:00.2 on the next
// date.
CivilTime AdvanceCivilTime(const CivilTime& start, std::int64_t ns) {
  using namespace std::chrono;
  const sys_days startDay{year(start.year) / month(static_cast<unsigned>(start.month)) /
                          day(static_cast<unsigned>(start.day))};
  // Parts of a microsecond are dropped.
  const std::int64_t micros = MicrosecondsOfDay(start) + ns / 1000;
  const std::int64_t days = micros / kMicrosPerDay;
  std::int64_t rest = micros % kMicrosPerDay;
  const year_month_day date{startDay + std::chrono::days(days)};
  CivilTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.microsecond = static_cast<int>(rest % 1'000'000);
  rest /= 1'000'000;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  return t;
}

}  // namespace moonbarr
