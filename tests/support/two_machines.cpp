/*
 * Supports network game tests in two ways. SplitAtOneKeyboard plays a whole series in this process
 * and sorts its keys by seat, and ScriptOf turns such a list back into text for a separate run.
 * Program starts the real binary, reads its announcements from a pipe and collects its exit
 * status.
 */
#include "support/two_machines.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "hosting/partner.h"
#include "machine/key_script.h"

extern char** environ;

namespace moonbarr::test {

SplitSeries SplitAtOneKeyboard(std::uint32_t seed, const std::string& script) {
  SplitSeries split;
  RunConfig config;
  config.seed = seed;
  // The observer looks at the global state as each key arrives, to see whose wait it answers. A
  // wait that both seats answer puts the key into both lists.
  config.keyObserver = [&](KeyPress key) {
    const KeyWaitInfo wait = DescribeKeyWait(state);
    if (SeatAnswers(Seat::Host, wait)) split.host.push_back(key);
    if (SeatAnswers(Seat::Guest, wait)) split.guest.push_back(key);
  };
  std::string error;
  HeadlessHost alone(KeyFeeder(ParseKeyScript(script, error).value_or(std::vector<KeyPress>{})), "",
                     "");
  RunGame(alone, config);
  split.keyWaits = alone.keyWaits();
  split.games = state.gameNumber;
  return split;
}

std::string ScriptOf(const std::vector<KeyPress>& keys) {
  std::string script;
  // The names are separated by spaces, and the last one is followed by a space too.
  for (const KeyPress& key : keys) script += KeyName(key) + " ";
  return script;
}

Program::Program(const std::vector<std::string>& args, std::string errorsPath, bool headless)
    : errorsPath_(std::move(errorsPath)) {
  int out[2] = {-1, -1};
  if (pipe(out) != 0) return;
  output_ = out[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe's write end becomes the child's standard output; the read end is of no use there and
  // is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all = {MOONBARR_BINARY};
  if (headless) all.push_back("--headless");
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A pid_ of 0 marks that there is no process. The destructor and Signal test for it, since kill
  // with 0 would signal this process's whole group.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  // While this process kept the write end open, reading would not come to an end after the child
  // had gone.
  close(out[1]);
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
}

// From "waiting for a player on port 4000, code ABC" this returns 4000 and ABC: stoi stops at the
// comma, and 7 is the length of ", code ". Reading byte by byte leaves the following lines in the
// pipe for NextLine.
std::optional<std::pair<std::uint16_t, std::string>> Program::PortAndCode() {
  std::string line;
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  const std::string start = "waiting for a player on port ";
  const auto code = line.find(", code ");
  if (!line.starts_with(start) || code == std::string::npos) return std::nullopt;
  return std::pair{static_cast<std::uint16_t>(std::stoi(line.substr(start.size()))),
                   line.substr(code + 7)};
}

std::string Program::NextLine() {
  std::string line;
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::optional<std::string> Program::RelayCode() {
  const std::string line = NextLine();
  const std::string start = "waiting for a player, code ";
  if (!line.starts_with(start)) return std::nullopt;
  return line.substr(start.size());
}

std::optional<int> Program::Wait(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int raw = 0;
  while (waitpid(pid_, &raw, WNOHANG) == 0) {
    // pid_ stays set here, so the destructor still ends the process.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The process has been collected and its number may be reused, so it must not be signalled
  // again.
  pid_ = 0;
  // An end by a signal gives -1, which differs from the empty result of a timeout.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Program::Errors() const {
  std::ifstream file(errorsPath_, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void Program::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

}  // namespace moonbarr::test
