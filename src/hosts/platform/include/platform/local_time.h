// The local time of day, as the system's time zone has it.
#pragma once

#include <ctime>

namespace moonbarr {

std::tm LocalTime(std::time_t time);

}  // namespace moonbarr
