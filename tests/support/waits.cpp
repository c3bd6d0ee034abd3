/*
 * Polls a condition against a steady clock, checking it at least once and sleeping briefly between
 * failed checks.
 */
#include "support/waits.h"

#include <thread>

namespace moonbarr::test {

bool Within(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kCeiling;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace moonbarr::test
