/*
 * Converts with localtime_r, which fills the caller's struct, not a shared one.
 */
#include "platform/local_time.h"

namespace moonbarr {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

}  // namespace moonbarr
