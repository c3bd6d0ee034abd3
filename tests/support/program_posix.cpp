/*
 * Starts a program with posix_spawn and polls for its end. The child's environment, arguments and
 * redirections are all prepared beforehand, so this process's own environment and streams stay as
 * they are. SetEnvironment, by contrast, changes this process, and later launches inherit that
 * change.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/program.h"

extern char** environ;

namespace moonbarr::test {

const SettingsPlace kSettingsPlace = {"XDG_CONFIG_HOME", "moonbarr/settings.conf"};

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

std::optional<int> RunProgram(const std::string& program, const Launch& launch) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    bool replaced = false;
    for (const auto& [name, value] : launch.environment) {
      // The equals sign keeps a change to PATH from also dropping PATHS=x.
      replaced = replaced || entry.starts_with(name + "=");
    }
    if (!replaced) environment.push_back(entry);
  }
  // A variable without a value was filtered out above and is not added again, which removes it.
  for (const auto& [name, value] : launch.environment) {
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<std::string> args = {program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  // The list borrows the strings' own buffers, so args and environment must stay unchanged until
  // the spawn. The null pointer marks the end for posix_spawn.
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const int created = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(
      &actions, 1, launch.output.empty() ? "/dev/null" : launch.output.c_str(), created, 0644);
  posix_spawn_file_actions_addopen(
      &actions, 2, launch.errors.empty() ? "/dev/null" : launch.errors.c_str(), created, 0644);
  pid_t child = 0;
  // argv[0] is taken as a path; posix_spawn does not search PATH for it.
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int raw = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs.
  while (waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The killed child must still be collected, or it would remain as a zombie.
      waitpid(child, &raw, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!WIFEXITED(raw)) return std::nullopt;
  return WEXITSTATUS(raw);
}

}  // namespace moonbarr::test
