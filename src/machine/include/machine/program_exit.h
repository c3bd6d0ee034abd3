// The ends a program cannot return from: a refused service argument, or a host that stops
// the run (a closed window, used-up keys).
#pragma once

#include <stdexcept>
#include <string>

namespace moonbarr {

// Thrown to leave the program from any depth; the run's entry turns it into the exit
// status. The message, if any, is the one line for standard error.
class ProgramExit : public std::runtime_error {
 public:
  explicit ProgramExit(int status, const std::string& message = {})
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitCannotRun = 1;  // also an illegal argument to a service
inline constexpr int kExitUsage = 2;
inline constexpr int kExitKeysUsedUp = 3;

// Stops the program because a service was given an illegal argument.
[[noreturn]] void Fatal(const std::string& what);

}  // namespace moonbarr
