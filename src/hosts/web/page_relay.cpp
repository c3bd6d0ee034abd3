/*
 * Carries the game's lines over the browser's WebSocket, reached only through the page:: calls.
 * ConnectPageRelay opens the socket, polls until it is open and returns a link that owns it; where
 * it returns nothing, it closes the socket itself. The link's ReadLine polls in the same way, and
 * both loops wait in page::Wait, which hands the page its thread.
 */
#include "page_relay.h"

#include "page_bridge.h"

namespace moonbarr {

namespace {

class PageRelayLink final : public LineLink {
 public:
  PageRelayLink() : lastSent_(NetworkNow()) {}
  ~PageRelayLink() override { page::RelayClose(); }

  Read ReadLine(std::string& line, int timeoutMs) override {
    // Counted in 64 bits: 3000 ms is 3,000,000,000 ns, more than a 32-bit int holds.
    const std::int64_t deadline = NetworkNow() + std::int64_t{timeoutMs} * 1'000'000;
    while (true) {
      if (interrupted_) return Read::kInterrupted;
      // Taken before the state is looked at, so lines that came ahead of a close are still read,
      // and a timeout of 0 still gets one look.
      if (const auto next = page::RelayTake()) {
        bytesReceived_ += next->size() + 1;
        if (next->size() >= kMaxLineBytes) return Read::kTooLong;
        line = *next;
        return Read::kLine;
      }
      switch (page::RelayState()) {
        case page::RelayStatus::kClosed:
          return Read::kClosed;
        case page::RelayStatus::kFailed:
          return Read::kFailed;
        default:
          break;
      }
      const std::int64_t left = deadline - NetworkNow();
      if (left <= 0) return Read::kTimedOut;
      // The page wakes the program when a line comes or the socket closes.
      page::Wait(static_cast<double>(left) / 1e6);
    }
  }

  bool Send(std::string_view line) override {
    if (ended_ || !page::RelaySend(line)) return false;
    lastSent_ = NetworkNow();
    bytesSent_ += line.size() + 1;
    return true;
  }

  bool SendLast(std::string_view line) override {
    if (ended_) return false;
    // Must come before ended_ is set, since Send refuses after that.
    const bool sent = Send(line);
    ended_ = true;
    return sent;
  }

  void EndSending() override { ended_ = true; }
  // Nothing clears the flag: each later ReadLine returns kInterrupted, even with lines waiting.
  void Interrupt() override { interrupted_ = true; }
  // The browser sends what it holds before its close.
  void Close(int) override {
    ended_ = true;
    page::RelayClose();
  }

  bool midLine() const override { return false; }
  std::int64_t lastSent() const override { return lastSent_; }
  std::uint64_t bytesSent() const override { return bytesSent_; }
  std::uint64_t bytesReceived() const override { return bytesReceived_; }

 private:
  bool ended_ = false;
  bool interrupted_ = false;
  std::int64_t lastSent_;
  std::uint64_t bytesSent_ = 0;
  std::uint64_t bytesReceived_ = 0;
};

}  // namespace

std::unique_ptr<LineLink> ConnectPageRelay(const RelayUrl& relay, const StopCheck& stop,
                                           std::string& error) {
  const std::string url = FormatRelayUrl(relay);
  page::RelayOpen(url);
  const std::int64_t deadline = NetworkNow() + kSilenceNs;
  while (!stop()) {
    switch (page::RelayState()) {
      case page::RelayStatus::kOpen:
        return std::make_unique<PageRelayLink>();
      case page::RelayStatus::kConnecting:
        if (NetworkNow() < deadline) {
          page::Wait(100);
          // Goes back to the while loop and asks stop again; a break only leaves the switch, for
          // the failure below.
          continue;
        }
        break;
      default:
        break;
    }
    page::RelayClose();
    error = "cannot reach the relay at " + url;
    return nullptr;
  }
  // Stopped: error is left untouched, unlike after a failure.
  page::RelayClose();
  return nullptr;
}

}  // namespace moonbarr
