// The relay program run beside a test or a benchmark: started on a free port of the
// loopback address, watched, and stopped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace moonbarr::test {

class RelayProcess {
 public:
  // Starts moonbarr-relay --listen 127.0.0.1:0 with the further arguments, its standard
  // error going to errorsFile, and waits (at most a minute) until it says where it listens.
  // ok() tells whether it does.
  RelayProcess(const std::vector<std::string>& args, const std::string& errorsFile);
  ~RelayProcess();
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  bool ok() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // What it said on standard output when it began to listen.
  const std::string& said() const { return said_; }
  // Stops it with SIGTERM and returns its exit status (-1 when a signal ended it).
  int Stop();
  // Whether it is still running.
  bool Running();
  // Its resident memory, in kB.
  long ResidentKb() const;
  // The processor time it has used, in seconds.
  double ProcessorSeconds() const;

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string said_;
  int status_ = -1;
};

// Runs moonbarr-relay with the arguments to its end: its exit status, standard output and
// standard error.
struct RelayRun {
  int status = -1;
  std::string out;
  std::string errors;
};
RelayRun RunRelay(const std::vector<std::string>& args);

}  // namespace moonbarr::test
