// The PC's timer: the clock tick, the tone queue's unit, and conversions to the host's
// nanoseconds.
#pragma once

#include <cstdint>

namespace moonbarr {

inline constexpr std::int64_t kTimerHz = 1193182;      // input clock of the PC's timer
inline constexpr std::int64_t kCyclesPerTick = 65536;  // one BIOS clock tick
inline constexpr std::int64_t kCyclesPerUnit = 2048;   // 1/32 tick, the tone queue's unit
inline constexpr double kTicksPerSecond = 18.20648193359375;
inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// One pass of the flight's empty pause loop.
inline constexpr std::int64_t kIdlePassNs = 500'000;

// Nanoseconds of a number of timer cycles, to the nearest nanosecond.
constexpr std::int64_t CyclesToNs(std::int64_t cycles) {
  const __int128 scaled = static_cast<__int128>(cycles) * kNsPerSecond;
  return static_cast<std::int64_t>((scaled + kTimerHz / 2) / kTimerHz);
}

// Whole timer cycles elapsed in a number of nanoseconds (rounded down).
constexpr std::int64_t NsToCycles(std::int64_t ns) {
  const __int128 scaled = static_cast<__int128>(ns) * kTimerHz;
  return static_cast<std::int64_t>(scaled / kNsPerSecond);
}

}  // namespace moonbarr
