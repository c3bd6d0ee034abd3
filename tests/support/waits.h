// Waiting in a test: a ceiling on a condition, generous enough for a loaded machine, never a
// measure of how fast the program is.
#pragma once

#include <chrono>
#include <functional>

namespace moonbarr::test {

inline constexpr std::chrono::minutes kCeiling{1};

// Whether the condition comes true before the ceiling, looked at every 5 ms.
bool Within(const std::function<bool()>& condition);

}  // namespace moonbarr::test
