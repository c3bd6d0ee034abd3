/*
 * Runs the relay program as a child process with posix_spawn and collects its output and exit
 * status. The constructor reads a pipe until the child's first full line, which yields the port;
 * Stop or Running later reaps the child and keeps its status. RunRelay instead waits for the child
 * to end and reads its output from temporary files. The memory and processor figures come from
 * /proc, so they need a child that is not yet reaped.
 */
#include "relay_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace moonbarr::test {

namespace {

constexpr auto kCeiling = std::chrono::minutes(1);

// Returns the child's pid, or -1 when it could not be started. The argument pointers refer into
// the local strings, which live until posix_spawn returns.
pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions) {
  std::vector<std::string> all{MOONBARR_RELAY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  return child;
}

// Waits for the child's end, at most a minute (then kills it); its exit status, -1 when a
// signal ended it.
int Reap(pid_t child) {
  const auto give_up = std::chrono::steady_clock::now() + kCeiling;
  int raw = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, so the loop can watch the deadline between
  // short sleeps.
  while (waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(child, SIGKILL);
      // Even a killed child must be waited for, or it stays a zombie; raw then records the signal
      // and the result is -1.
      waitpid(child, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

RelayProcess::RelayProcess(const std::vector<std::string>& args, const std::string& errorsFile) {
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all{"--listen", "127.0.0.1:0"};
  all.insert(all.end(), args.begin(), args.end());
  pid_ = Spawn(all, actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end: otherwise a child that exits early would never bring end
  // of file, and the loop would run its full minute.
  close(out[1]);
  const auto give_up = std::chrono::steady_clock::now() + kCeiling;
  while (pid_ > 0 && said_.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    pollfd ready{out[0], POLLIN, 0};
    // The 100 ms timeout lets the loop check the deadline while the child is silent.
    if (poll(&ready, 1, 100) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(out[0], bytes, sizeof bytes);
    if (got <= 0) break;
    said_.append(bytes, static_cast<std::size_t>(got));
  }
  close(out[0]);
  const std::string listening = "listening on 127.0.0.1:";
  const auto at = said_.find(listening);
  if (at != std::string::npos) {
    port_ = static_cast<std::uint16_t>(std::atoi(said_.c_str() + at + listening.size()));
  }
}

RelayProcess::~RelayProcess() {
  Stop();
}

// Clearing pid_ makes a repeated call, such as the destructor's, return the stored status without
// signalling again.
int RelayProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    status_ = Reap(pid_);
    pid_ = -1;
  }
  return status_;
}

bool RelayProcess::Running() {
  if (pid_ <= 0) return false;
  int raw = 0;
  // A child that has ended is reaped by this call, so its status is saved here for Stop.
  if (waitpid(pid_, &raw, WNOHANG) == 0) return true;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  pid_ = -1;
  return false;
}

long RelayProcess::ResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double RelayProcess::ProcessorSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The fields after the command's name, which is in parentheses and may hold blanks.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // Counting starts at 3, the state after the name; 14 and 15 are user and system time in clock
  // ticks. At 100 ticks a second, 150 and 50 make 2.0 s.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) user = std::stoull(field);
    if (n == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

RelayRun RunRelay(const std::vector<std::string>& args) {
  char outName[] = "/tmp/moonbarr-relay-out-XXXXXX";
  char errorsName[] = "/tmp/moonbarr-relay-errors-XXXXXX";
  // mkstemp creates the file and fills in its name; only the name is needed, since the child opens
  // it itself.
  close(mkstemp(outName));
  close(mkstemp(errorsName));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outName, O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorsName, O_WRONLY | O_TRUNC, 0);
  const pid_t child = Spawn(args, actions);
  posix_spawn_file_actions_destroy(&actions);
  RelayRun run;
  if (child > 0) run.status = Reap(child);
  run.out = Slurp(outName);
  run.errors = Slurp(errorsName);
  unlink(outName);
  unlink(errorsName);
  return run;
}

}  // namespace moonbarr::test
