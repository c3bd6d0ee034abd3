// The other side of a network game, played by a test by hand through the connection the game
// uses, and the ceiling on every wait of the network tests.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "network/connection.h"
#include "raw_socket.h"

namespace moonbarr::test {

// Every wait of these tests is for a condition, under this ceiling: long enough that a busy
// machine never reaches it, so a test fails on a wrong result only, never on a slow one.
constexpr auto kCeiling = std::chrono::seconds(60);
constexpr int kCeilingMs = 60'000;

// Whether the condition came about within the ceiling, looked at every few milliseconds.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kCeiling;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A stop check that gives up a wait at the ceiling.
inline StopCheck UntilCeiling() {
  const auto deadline = std::chrono::steady_clock::now() + kCeiling;
  return [deadline] { return std::chrono::steady_clock::now() > deadline; };
}

class Peer {
 public:
  explicit Peer(Descriptor socket)
      : socket_(socket.get()), connection_(std::make_unique<Connection>(std::move(socket))) {}
  bool Send(const std::string& line) { return connection_->Send(line); }
  // Bytes as they are, no line feed added.
  bool SendBytes(const std::string& bytes) { return SendRaw(socket_, bytes); }
  // The next line, or nothing when the connection ends (or the ceiling passes).
  std::optional<std::string> Next(int timeoutMs = kCeilingMs) {
    std::string line;
    if (!connection_ || connection_->ReadLine(line, timeoutMs) != Connection::Read::kLine) {
      return std::nullopt;
    }
    return line;
  }
  // Every line until the connection ends.
  std::vector<std::string> Rest() {
    std::vector<std::string> lines;
    while (const auto line = Next()) lines.push_back(*line);
    return lines;
  }
  // Goes away without a word.
  void Close() { connection_.reset(); }

 private:
  int socket_;  // the connection's
  std::unique_ptr<Connection> connection_;
};

}  // namespace moonbarr::test
