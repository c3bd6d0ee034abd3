#include "network/network_game.h"

#include <algorithm>

#include "machine/program_exit.h"
#include "machine/utf8.h"

namespace moonbarr {

namespace {

// How long a closing side reads on for the other side's end of the stream.
constexpr int kLingerMs = 250;

constexpr const char* kNotInProtocol = "a line that is not in the protocol";

std::string TooLong() {
  return "a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
}

std::string SilentFor() {
  return std::to_string(kSilenceNs / 1'000'000'000) + " s";
}

// The reason a side gives when it hears nothing for too long.
std::string NothingHeard() {
  return "nothing heard for " + SilentFor();
}

std::string Lost(const std::string& who) {
  return "the connection to " + who + " was lost";
}

Message Line(Message::Kind kind, std::string text = {}) {
  Message message;
  message.kind = kind;
  message.text = std::move(text);
  return message;
}

// How long to wait in one read: at most a tenth of a second, so that stop is asked often.
int SliceMs(std::int64_t deadline) {
  return static_cast<int>(
      std::clamp<std::int64_t>((deadline - NetworkNow() + 999'999) / 1'000'000, 0, 100));
}

}  // namespace

std::string TailTooLongToSend(const std::string& tail) {
  const std::string line = FormatMessage(Line(Message::Kind::Tail, tail));
  if (line.size() + 1 <= kMaxLineBytes) return "";
  return "the command tail is " + std::to_string(tail.size()) +
         " bytes long, too long to send to a guest";
}

NetworkGame::NetworkGame(Seat seat)
    : seat_(seat),
      self_(seat == Seat::Host ? "the host" : "the guest"),
      other_(seat == Seat::Host ? "the guest" : "the host") {}

NetworkGame::~NetworkGame() {
  Close();
}

bool NetworkGame::Send(const Message& message) {
  return connection_ && connection_->Send(FormatMessage(message));
}

bool NetworkGame::Expect(Message::Kind kind, Message& message, const std::string& who,
                         const StopCheck& stop, std::string& error) {
  const std::int64_t deadline = NetworkNow() + kSilenceNs;
  std::string line;
  const auto refuse = [&](const std::string& why, const std::string& shown) {
    Send(Line(Message::Kind::Close, why));
    error = who + " sent " + why + shown;
    return false;
  };
  while (true) {
    if (stop()) return false;
    switch (connection_->ReadLine(line, SliceMs(deadline))) {
      case Connection::Read::kLine:
        break;
      case Connection::Read::kTimedOut:
        if (NetworkNow() < deadline) continue;
        Send(Line(Message::Kind::Close, NothingHeard()));
        error = who + " said nothing for " + SilentFor();
        return false;
      case Connection::Read::kTooLong:
        return refuse(TooLong(), "");
      case Connection::Read::kClosed:
      case Connection::Read::kFailed:
      case Connection::Read::kInterrupted:
        error = Lost(who);
        return false;
    }
    std::string why;
    const auto read = ParseMessage(line, why);
    if (!read) return refuse(why, ": " + Quoted(line, kQuotedPiece));
    if (read->kind == Message::Kind::Close) {
      error = who + " closed the connection: " + Quoted(read->text, kMaxLineBytes);
      return false;
    }
    if (read->kind != kind) return refuse(kNotInProtocol, ": " + Quoted(line, kQuotedPiece));
    message = *read;
    return true;
  }
}

bool NetworkGame::SameGreeting(const Message& greeting, const std::string& who,
                               std::string& error) {
  if (greeting.text == Greeting()) return true;
  Send(Line(Message::Kind::Close, self_ + " speaks " + Greeting()));
  error = who + " speaks " + Quoted(greeting.text, kQuotedPiece) + ", this game " + Greeting();
  return false;
}

bool NetworkGame::Host(Listener& listener, const std::string& code, const SeriesHeader& header,
                       const StopCheck& stop, std::string& error) {
  std::string peer;
  auto socket = listener.Accept(stop, peer, error);
  if (!socket) return false;
  connection_ = std::make_unique<Connection>(std::move(*socket));
  const std::string who = "a player at " + peer;
  Message greeting;
  Message given;
  if (!Expect(Message::Kind::Greeting, greeting, who, stop, error) ||
      !SameGreeting(greeting, who, error)) {
    return false;
  }
  if (!Expect(Message::Kind::Code, given, who, stop, error)) return false;
  if (!CodesMatch(given.text, code)) {
    Send(Line(Message::Kind::Close, "wrong code"));
    error = who + " gave a wrong code";
    return false;
  }
  Message seed = Line(Message::Kind::Seed);
  seed.seed = header.seed;
  Message clock = Line(Message::Kind::Clock);
  clock.clock = header.clock;
  if (!Send(Line(Message::Kind::Greeting, Greeting())) || !Send(seed) || !Send(clock) ||
      !Send(Line(Message::Kind::Tail, header.tail))) {
    error = Lost(who);
    return false;
  }
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

bool NetworkGame::Join(const Endpoint& host, const std::string& code, const StopCheck& stop,
                       SeriesHeader& header, std::string& error) {
  auto socket = Connect(host, stop, error);
  if (!socket) return false;
  connection_ = std::make_unique<Connection>(std::move(*socket));
  if (!Send(Line(Message::Kind::Greeting, Greeting())) || !Send(Line(Message::Kind::Code, code))) {
    error = Lost(other_);
    return false;
  }
  Message greeting;
  Message seed;
  Message clock;
  Message tail;
  if (!Expect(Message::Kind::Greeting, greeting, other_, stop, error) ||
      !SameGreeting(greeting, other_, error) ||
      !Expect(Message::Kind::Seed, seed, other_, stop, error) ||
      !Expect(Message::Kind::Clock, clock, other_, stop, error) ||
      !Expect(Message::Kind::Tail, tail, other_, stop, error)) {
    return false;
  }
  header = SeriesHeader{seed.seed, clock.clock, tail.text};
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

void NetworkGame::ReadLoop() {
  std::int64_t lastHeard = NetworkNow();
  std::string line;
  while (true) {
    const std::int64_t now = NetworkNow();
    const std::int64_t pingDue = connection_->lastSent() + kKeepAliveNs;
    const std::int64_t silentAt = lastHeard + kSilenceNs;
    if (now >= silentAt) {
      Send(Line(Message::Kind::Close, NothingHeard()));
      Fail("nothing heard from " + other_ + " for " + SilentFor());
      return;
    }
    if (now >= pingDue) {
      if (!Send(Line(Message::Kind::Ping))) {
        Fail(Lost(other_));
        return;
      }
      continue;
    }
    const int waitMs = static_cast<int>((std::min(pingDue, silentAt) - now + 999'999) / 1'000'000);
    switch (connection_->ReadLine(line, waitMs)) {
      case Connection::Read::kLine:
        lastHeard = NetworkNow();
        if (!Handle(line)) return;
        break;
      case Connection::Read::kTimedOut:
        break;
      case Connection::Read::kInterrupted:
        return;
      case Connection::Read::kTooLong:
        Refuse(TooLong(), "");
        return;
      case Connection::Read::kClosed:
      case Connection::Read::kFailed:
        Fail(Lost(other_));
        return;
    }
  }
}

bool NetworkGame::Handle(const std::string& line) {
  std::string why;
  const auto message = ParseMessage(line, why);
  if (!message) {
    Refuse(why, ": " + Quoted(line, kQuotedPiece));
    return false;
  }
  switch (message->kind) {
    case Message::Kind::Ping:
      return true;
    case Message::Kind::Keys:
    case Message::Kind::Press:
      // Keys come from the host, presses from the guest.
      if ((message->kind == Message::Kind::Keys) != (seat_ == Seat::Guest)) break;
      {
        std::lock_guard lock(mutex_);
        keys_.push_back(message->key);
      }
      Wake();
      return true;
    case Message::Kind::Bye: {
      std::lock_guard lock(mutex_);
      otherDone_ = true;
    }
      Wake();
      return false;
    case Message::Kind::Close:
      Fail(other_ + " closed the connection: " + Quoted(message->text, kMaxLineBytes));
      return false;
    default:
      break;
  }
  Refuse(kNotInProtocol, ": " + Quoted(line, kQuotedPiece));
  return false;
}

void NetworkGame::Refuse(const std::string& why, const std::string& shown) {
  Send(Line(Message::Kind::Close, why));
  Fail(other_ + " sent " + why + shown);
}

void NetworkGame::Fail(const std::string& line) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    failure_ = "moonbarr: " + line;
  }
  Wake();
}

void NetworkGame::Wake() {
  std::lock_guard lock(wakeMutex_);
  if (wake_) wake_();
}

void NetworkGame::SetWake(std::function<void()> wake) {
  std::lock_guard lock(wakeMutex_);
  wake_ = std::move(wake);
}

void NetworkGame::Check() const {
  std::lock_guard lock(mutex_);
  if (failure_) throw ProgramExit(kExitCannotRun, *failure_);
}

bool NetworkGame::Failed() const {
  std::lock_guard lock(mutex_);
  return failure_.has_value();
}

void NetworkGame::KeyWaitBegins(const KeyWaitInfo& wait) {
  Check();
  std::lock_guard lock(mutex_);
  wait_ = wait.kind;
  // Keys the guest typed for a wait that is over count no more, as keys typed before a
  // wait never do.
  if (seat_ == Seat::Host && !SeatAnswers(Seat::Guest, wait)) keys_.clear();
}

KeyWait NetworkGame::LastWait() const {
  std::lock_guard lock(mutex_);
  return wait_;
}

void NetworkGame::Press(KeyPress key) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;  // a key typed after the game
  }
  Message press = Line(Message::Kind::Press);
  press.key = key;
  if (!Send(press)) Fail(Lost(other_));
}

std::optional<KeyPress> NetworkGame::Take() {
  Check();
  std::lock_guard lock(mutex_);
  if (keys_.empty()) {
    if (otherDone_) throw ProgramExit(kExitCannotRun, "moonbarr: " + other_ + " has left");
    return std::nullopt;
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void NetworkGame::KeyTaken(KeyPress key) {
  if (seat_ != Seat::Host || LastWait() == KeyWait::FarewellKey) return;
  Message keys = Line(Message::Kind::Keys);
  keys.key = key;
  if (!Send(keys)) Fail(Lost(other_));
}

void NetworkGame::Finish(int status) {
  if (!Failed()) {
    if (status == kExitNormal && LastWait() == KeyWait::FarewellKey) {
      Send(Line(Message::Kind::Bye));
    } else {
      Send(Line(Message::Kind::Close, status == kExitNormal       ? self_ + " left the game"
                                      : status == kExitKeysUsedUp ? self_ + " has used up its keys"
                                                                  : self_ + " stopped"));
    }
  }
  Close();
}

void NetworkGame::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || !connection_) return;
    closed_ = true;
  }
  connection_->Interrupt();
  if (reader_.joinable()) reader_.join();
  connection_->Close(kLingerMs);
}

}  // namespace moonbarr
