/*
 * Reads the system clock once and splits it into local calendar fields, so that the seconds and
 * the microseconds belong to the same instant.
 */
#include "hosting/local_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/local_time.h"

namespace moonbarr {

CivilTime LocalClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::tm local = LocalTime(seconds);
  CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // tm_sec may reach 60 in a leap second, which is held at 59.
  t.second = std::min(local.tm_sec, 59);
  t.microsecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1'000'000);
  // DOS keeps dates from 1980 to 2099.
  t.year = std::clamp(t.year, 1980, 2099);
  return t;
}

}  // namespace moonbarr
