// The date and time a run starts at when it is not told one: the local time now.
#pragma once

#include "machine/civil_time.h"

namespace moonbarr {

// The local date and time, to the microsecond, within the years DOS keeps (1980..2099).
CivilTime LocalClock();

}  // namespace moonbarr
