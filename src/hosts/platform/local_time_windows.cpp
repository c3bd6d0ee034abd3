/*
 * Converts with localtime_s, which on Windows takes the result first.
 */
#include "platform/local_time.h"

namespace moonbarr {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_s(&local, &time);
  return local;
}

}  // namespace moonbarr
