// The real program, started as a user starts it but without a shell: its arguments exactly
// as given, nothing on standard input, standard output and error into files.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moonbarr::test {

struct Launch {
  std::vector<std::string> args;  // after the program's own name
  // Variables set (or, with no value, removed) for the program alone.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  std::string output;  // the file of standard output; empty: it is dropped
  std::string errors;  // the file of standard error; empty: it is dropped
};

// Runs the program and waits a minute at most for its end. Returns its exit status, or
// nothing when it could not start, was ended by a signal, or still ran after the minute
// (then it is killed).
std::optional<int> RunProgram(const std::string& program, const Launch& launch);

// Where the program looks for its settings: the variable that names the folder, and the
// file's path within it (XDG_CONFIG_HOME and moonbarr/settings.conf; APPDATA and
// Moonbarr\settings.conf on Windows).
struct SettingsPlace {
  const char* variable;
  const char* file;
};
extern const SettingsPlace kSettingsPlace;

// Sets a variable of this process's environment, or removes it when value is nothing.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

}  // namespace moonbarr::test
