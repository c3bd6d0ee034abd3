// Dates and times of day for the DOS calendar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moonbarr {

struct CivilTime {
  int year = 1994;
  int month = 3;
  int day = 1;
  int hour = 9;
  int minute = 5;
  int second = 0;
  int microsecond = 0;
  bool operator==(const CivilTime&) const = default;
};

// Reads YYYY-MM-DDTHH:MM:SS; a date DOS cannot hold (before 1980 or after 2099) or a
// time that does not exist gives nothing.
std::optional<CivilTime> ParseCivilTime(std::string_view text);
std::string FormatCivilTime(const CivilTime& time);

// The time a number of nanoseconds after the given one.
CivilTime AdvanceCivilTime(const CivilTime& start, std::int64_t ns);

// Microseconds since midnight.
std::int64_t MicrosecondsOfDay(const CivilTime& time);

}  // namespace moonbarr
