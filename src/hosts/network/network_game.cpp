#include "network/network_game.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "machine/decimal.h"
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

// A time as the lines name it: "15 s", "0.5 s". (Without the library's streams, which the
// page would carry for this alone.)
std::string Seconds(std::int64_t ns) {
  return ShortestFixed(static_cast<double>(ns) / 1e9) + " s";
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

// The reason a side closes with when no whole line came within the limit.
std::string Unheard(const LineLink& connection, std::int64_t limitNs) {
  return (connection.midLine() ? "no whole line in " : "nothing heard for ") + Seconds(limitNs);
}

// Players connected to a waiting host at once and not yet let in; one more turns away the
// one that has waited longest without giving a code.
constexpr std::size_t kMostCallers = 8;
// Players turned away while the host waits that its person is told of; wrong codes are told
// of all.
constexpr int kMostNotes = 10;

// The players that have connected to a waiting host, heard all at once: the first to greet
// in this protocol and behaviour and give the right code is let in. A connection that closes
// or stays silent before that ends nothing; one that breaks the protocol is turned away with
// the reason, and wrong codes are looked at ever more slowly, a few in all.
class Lobby {
 public:
  Lobby(Listener& listener, const std::string& code, const NetworkLimits& limits,
        const WaitingNote& note)
      : listener_(listener), code_(code), limits_(limits), note_(note) {}
  // The connection of the player let in, and who it is; nothing when stop says so (error
  // empty), when the last wrong code has come or the system fails (error says why).
  std::unique_ptr<Connection> Wait(const StopCheck& stop, std::string& who, std::string& error);

 private:
  enum class Stage { kGreeting, kCode, kCodeGiven, kLeaving, kGone };
  struct Caller {
    std::unique_ptr<Connection> connection;
    std::string who;
    Stage stage = Stage::kGreeting;
    std::int64_t since = 0;  // when it connected, sent its last line, or was turned away
    std::string code;        // given, and not yet looked at
    std::uint64_t turn = 0;  // the order in which codes came
  };

  bool TakeNewcomers(std::string& error);
  void Hear(Caller& caller);
  // Sends the reason as the caller's last line and ends its stream; the note, if any, goes
  // to the host's person.
  void TurnAway(Caller& caller, const std::string& reason, const std::string& note = {});
  // Every caller still waiting, as the host stops waiting.
  void TurnAwayAll(const std::string& reason);
  void Tell(const std::string& line);
  std::size_t Count(bool leaving) const;

  Listener& listener_;
  const std::string& code_;
  const NetworkLimits& limits_;
  const WaitingNote& note_;
  std::vector<Caller> callers_;
  int wrongCodes_ = 0;
  std::int64_t nextCodeAt_ = 0;  // no code is looked at before
  std::uint64_t codesGiven_ = 0;
  int notes_ = 0;
};

std::unique_ptr<Connection> Lobby::Wait(const StopCheck& stop, std::string& who,
                                        std::string& error) {
  while (!stop()) {
    if (!TakeNewcomers(error)) return nullptr;
    const std::int64_t now = NetworkNow();
    for (Caller& caller : callers_) {
      if (caller.stage != Stage::kCodeGiven) Hear(caller);
      const bool waited = caller.stage == Stage::kGreeting || caller.stage == Stage::kCode;
      if (waited && now - caller.since >= limits_.silenceNs) {
        TurnAway(caller, Unheard(*caller.connection, limits_.silenceNs));
      }
      if (caller.stage == Stage::kLeaving && now - caller.since >= kLingerMs * 1'000'000LL) {
        caller.stage = Stage::kGone;
      }
    }
    std::erase_if(callers_, [](const Caller& caller) { return caller.stage == Stage::kGone; });

    // The codes, one at a time in the order they came, no sooner than the pause after the
    // last wrong one.
    Caller* first = nullptr;
    for (Caller& caller : callers_) {
      if (caller.stage == Stage::kCodeGiven && (!first || caller.turn < first->turn)) {
        first = &caller;
      }
    }
    if (first && now >= nextCodeAt_) {
      if (CodesMatch(first->code, code_)) {
        auto connection = std::move(first->connection);
        who = first->who;
        TurnAwayAll("the host already has a player");
        return connection;
      }
      ++wrongCodes_;
      const std::string count =
          " (" + std::to_string(wrongCodes_) + " of " + std::to_string(limits_.wrongCodes) + ")";
      TurnAway(*first, "wrong code");
      if (wrongCodes_ >= limits_.wrongCodes) {
        error = first->who + " gave a wrong code" + count + "; the host takes no more";
        TurnAwayAll("too many wrong codes");
        return nullptr;
      }
      note_(first->who + " gave a wrong code" + count);
      nextCodeAt_ = now + (limits_.wrongCodePauseNs << (wrongCodes_ - 1));
      continue;
    }
    std::vector<const Connection*> heard;
    for (const Caller& caller : callers_) {
      if (caller.stage != Stage::kCodeGiven) heard.push_back(caller.connection.get());
    }
    AwaitAny(listener_, heard, first ? SliceMs(nextCodeAt_) : SliceMs(now + 100'000'000));
  }
  return nullptr;
}

bool Lobby::TakeNewcomers(std::string& error) {
  while (true) {
    std::string peer;
    auto socket = listener_.Take(0, peer, error);
    if (!socket) return error.empty();
    Caller newcomer;
    newcomer.connection = std::make_unique<Connection>(std::move(*socket), limits_.silenceNs);
    newcomer.who = "a player at " + peer;
    newcomer.since = NetworkNow();
    if (Count(false) >= kMostCallers) {
      // The one that has waited longest for its greeting or code, else the newcomer.
      Caller* longest = nullptr;
      for (Caller& caller : callers_) {
        const bool waiting = caller.stage == Stage::kGreeting || caller.stage == Stage::kCode;
        if (waiting && (!longest || caller.since < longest->since)) longest = &caller;
      }
      TurnAway(longest ? *longest : newcomer, "too many players are connecting");
    }
    if (Count(true) >= kMostCallers) {
      // The first of those still lingering after their close goes at once.
      for (Caller& caller : callers_) {
        if (caller.stage == Stage::kLeaving) {
          caller.stage = Stage::kGone;
          break;
        }
      }
    }
    callers_.push_back(std::move(newcomer));
  }
}

std::size_t Lobby::Count(bool leaving) const {
  return static_cast<std::size_t>(
      std::count_if(callers_.begin(), callers_.end(), [&](const Caller& caller) {
        return (caller.stage == Stage::kLeaving) == leaving && caller.stage != Stage::kGone;
      }));
}

void Lobby::Hear(Caller& caller) {
  std::string line;
  while (caller.stage != Stage::kGone && caller.stage != Stage::kCodeGiven) {
    const auto read = caller.connection->ReadLine(line, 0);
    if (read == LineLink::Read::kTimedOut) return;
    if (caller.stage == Stage::kLeaving) {
      // What a player turned away still sends is dropped until it closes.
      if (read != LineLink::Read::kLine) caller.stage = Stage::kGone;
      continue;
    }
    if (read == LineLink::Read::kTooLong) {
      TurnAway(caller, TooLong(), caller.who + " sent " + TooLong());
      continue;
    }
    if (read != LineLink::Read::kLine) {
      caller.stage = Stage::kGone;  // gone without a word: a probe of the port
      continue;
    }
    caller.since = NetworkNow();
    std::string why;
    const auto message = ParseMessage(line, why);
    if (!message) {
      TurnAway(caller, why, caller.who + " sent " + why + ": " + Quoted(line, kQuotedPiece));
    } else if (message->kind == Message::Kind::Close) {
      caller.stage = Stage::kGone;
    } else if (caller.stage == Stage::kGreeting && message->kind == Message::Kind::Greeting) {
      if (message->text == Greeting()) {
        caller.stage = Stage::kCode;
      } else {
        TurnAway(caller, "the host speaks " + Greeting(),
                 caller.who + " speaks " + Quoted(message->text, kQuotedPiece) + ", this game " +
                     Greeting());
      }
    } else if (caller.stage == Stage::kCode && message->kind == Message::Kind::Code) {
      caller.stage = Stage::kCodeGiven;
      caller.code = message->text;
      caller.turn = ++codesGiven_;
    } else {
      TurnAway(caller, kNotInProtocol,
               caller.who + " sent " + kNotInProtocol + ": " + Quoted(line, kQuotedPiece));
    }
  }
}

void Lobby::TurnAway(Caller& caller, const std::string& reason, const std::string& note) {
  caller.connection->SendLast(FormatMessage(Line(Message::Kind::Close, reason)));
  caller.connection->EndStream();
  caller.stage = Stage::kLeaving;
  caller.since = NetworkNow();
  if (!note.empty()) Tell(note);
}

void Lobby::TurnAwayAll(const std::string& reason) {
  for (Caller& caller : callers_) {
    if (caller.connection && caller.stage != Stage::kLeaving) TurnAway(caller, reason);
  }
}

void Lobby::Tell(const std::string& line) {
  if (notes_ < kMostNotes) note_(line);
  if (notes_ == kMostNotes) note_("more players were turned away; they are not named");
  ++notes_;
}

}  // namespace

std::string ConnectingToRelay(const RelayUrl& relay) {
  return "connecting to the relay at " + FormatRelayUrl(relay) + " ...";
}

std::string WaitingAtRelay(const std::string& code) {
  return "waiting for a player, code " + code;
}

std::string TailTooLongToSend(const std::string& tail) {
  const std::string line = FormatMessage(Line(Message::Kind::Tail, tail));
  if (line.size() + 1 <= kMaxLineBytes) return "";
  return "the command tail is " + std::to_string(tail.size()) +
         " bytes long, too long to send to a guest";
}

NetworkGame::NetworkGame(Seat seat, const NetworkLimits& limits, Reading reading)
    : seat_(seat),
      limits_(limits),
      reading_(reading),
      self_(seat == Seat::Host    ? "the host"
            : seat == Seat::Guest ? "the guest"
                                  : "the spectator"),
      other_(seat == Seat::Host ? "the guest" : "the host") {}

NetworkGame::~NetworkGame() {
  Close();
}

bool NetworkGame::Send(const Message& message) {
  return connection_ && connection_->Send(FormatMessage(message));
}

bool NetworkGame::SendHeader(const SeriesHeader& header) {
  Message seed = Line(Message::Kind::Seed);
  seed.seed = header.seed;
  Message clock = Line(Message::Kind::Clock);
  clock.clock = header.clock;
  return Send(Line(Message::Kind::Greeting, Greeting())) && Send(seed) && Send(clock) &&
         Send(Line(Message::Kind::Tail, header.tail));
}

void NetworkGame::SendClose(const std::string& reason) {
  if (connection_) connection_->SendLast(FormatMessage(Line(Message::Kind::Close, reason)));
}

bool NetworkGame::NextLine(std::string& line, const std::string& who, const StopCheck& stop,
                           std::string& error) {
  std::int64_t deadline = NetworkNow() + limits_.silenceNs;
  while (true) {
    if (stop()) return false;
    if (relayed_ && NetworkNow() >= connection_->lastSent() + limits_.keepAliveNs &&
        !Send(Line(Message::Kind::Ping))) {
      error = Lost(who);
      return false;
    }
    switch (connection_->ReadLine(line, SliceMs(deadline))) {
      case LineLink::Read::kLine:
        break;
      case LineLink::Read::kTimedOut:
        if (NetworkNow() < deadline) continue;
        error = who + (connection_->midLine() ? " sent no whole line in " : " said nothing for ") +
                Seconds(limits_.silenceNs);
        SendClose(Unheard(*connection_, limits_.silenceNs));
        return false;
      case LineLink::Read::kTooLong:
        SendClose(TooLong());
        error = who + " sent " + TooLong();
        return false;
      case LineLink::Read::kClosed:
      case LineLink::Read::kFailed:
      case LineLink::Read::kInterrupted:
        error = Lost(who);
        return false;
    }
    deadline = NetworkNow() + limits_.silenceNs;
    if (line == FormatMessage(Line(Message::Kind::Ping))) continue;
    if (!relayed_ || !IsRelayLine(line)) return true;
    std::string why;
    const auto said = ParseRelayLine(line, why);
    if (!said) {
      error = "the relay sent " + why + ": " + Quoted(line, kQuotedPiece);
      return false;
    }
    if (said->kind == RelayLine::Kind::kClose) {
      error = "the relay closed the connection: " + Quoted(said->reason, kMaxLineBytes);
      return false;
    }
    if (said->kind != RelayLine::Kind::kAway && said->kind != RelayLine::Kind::kBack) return true;
    std::lock_guard lock(mutex_);
    away_ = said->kind == RelayLine::Kind::kBack ? std::nullopt
            : said->seat == "host"               ? std::optional(Seat::Host)
                                                 : std::optional(Seat::Guest);
  }
}

bool NetworkGame::ExpectRelay(RelayLine::Kind kind, RelayLine& answer, const StopCheck& stop,
                              std::string& error) {
  std::string line;
  if (!NextLine(line, "the relay", stop, error)) return false;
  std::string why;
  const auto said = ParseRelayLine(line, why);
  if (!said || said->kind != kind) {
    error = "the relay sent a line that is not in the protocol: " + Quoted(line, kQuotedPiece);
    return false;
  }
  answer = *said;
  return true;
}

bool NetworkGame::Expect(Message::Kind kind, Message& message, const std::string& who,
                         const StopCheck& stop, std::string& error) {
  std::string line;
  const auto refuse = [&](const std::string& why, const std::string& shown) {
    SendClose(why);
    error = who + " sent " + why + shown;
    return false;
  };
  if (!NextLine(line, who, stop, error)) return false;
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

bool NetworkGame::SameGreeting(const Message& greeting, const std::string& who,
                               std::string& error) {
  if (greeting.text == Greeting()) return true;
  SendClose(self_ + " speaks " + Greeting());
  error = who + " speaks " + Quoted(greeting.text, kQuotedPiece) + ", this game " + Greeting();
  return false;
}

bool NetworkGame::Host(Listener listener, const std::string& code, const SeriesHeader& header,
                       const StopCheck& stop, const WaitingNote& note, std::string& error) {
  std::string who;
  connection_ = Lobby(listener, code, limits_, note).Wait(stop, who, error);
  if (!connection_) return false;
  if (!SendHeader(header)) {
    error = Lost(who);
    return false;
  }
  listener_ = std::move(listener);
  StartReading();
  doorman_ = std::thread([this] { TurnAwayOthers(); });
  return true;
}

void NetworkGame::TurnAwayOthers() {
  std::string peer;
  std::string error;
  while (auto socket = listener_->Accept([this] { return closing_.load(); }, peer, error)) {
    Connection other(std::move(*socket), limits_.silenceNs);
    other.SendLast(FormatMessage(Line(Message::Kind::Close, "the host already has a player")));
    other.Close(kLingerMs);
  }
}

bool NetworkGame::Join(const Endpoint& host, const std::string& code, const StopCheck& stop,
                       SeriesHeader& header, std::string& error) {
  auto socket = Connect(host, stop, error);
  if (!socket) return false;
  connection_ = std::make_unique<Connection>(std::move(*socket), limits_.silenceNs);
  if (!Send(Line(Message::Kind::Greeting, Greeting())) || !Send(Line(Message::Kind::Code, code))) {
    error = Lost(other_);
    return false;
  }
  return ReadHeader(stop, header, error);
}

bool NetworkGame::ReadHeader(const StopCheck& stop, SeriesHeader& header, std::string& error) {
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
  StartReading();
  return true;
}

bool NetworkGame::Request(std::unique_ptr<LineLink> relay, const std::string& request,
                          std::string& error) {
  connection_ = std::move(relay);
  relayed_ = true;
  if (connection_->Send(request)) return true;
  error = Lost("the relay");
  return false;
}

std::optional<std::string> NetworkGame::AskToHost(std::unique_ptr<LineLink> relay,
                                                  const StopCheck& stop, std::string& error) {
  RelayLine hosting;
  if (!Request(std::move(relay), RelayHostRequest(), error) ||
      !ExpectRelay(RelayLine::Kind::kHosting, hosting, stop, error)) {
    return std::nullopt;
  }
  token_ = hosting.token;
  pageServed_ = hosting.page;
  return hosting.code;
}

bool NetworkGame::AwaitGuest(const std::string& code, const SeriesHeader& header,
                             const StopCheck& stop, std::string& error) {
  RelayLine paired;
  if (!ExpectRelay(RelayLine::Kind::kPaired, paired, stop, error)) return false;
  Message greeting;
  Message given;
  if (!Expect(Message::Kind::Greeting, greeting, other_, stop, error) ||
      !SameGreeting(greeting, other_, error) ||
      !Expect(Message::Kind::Code, given, other_, stop, error)) {
    return false;
  }
  if (!CodesMatch(given.text, code)) {
    SendClose("wrong code");
    error = other_ + " gave a wrong code";
    return false;
  }
  if (!SendHeader(header)) {
    error = Lost("the relay");
    return false;
  }
  StartReading();
  return true;
}

bool NetworkGame::JoinAtRelay(std::unique_ptr<LineLink> relay, const std::string& code,
                              const StopCheck& stop, SeriesHeader& header, std::string& error) {
  RelayLine joined;
  if (!Request(std::move(relay), RelayJoinRequest(code), error) ||
      !ExpectRelay(RelayLine::Kind::kJoined, joined, stop, error)) {
    return false;
  }
  token_ = joined.token;
  if (!Send(Line(Message::Kind::Greeting, Greeting())) || !Send(Line(Message::Kind::Code, code))) {
    error = Lost("the relay");
    return false;
  }
  return ReadHeader(stop, header, error);
}

bool NetworkGame::Rejoin(std::unique_ptr<LineLink> relay, const std::string& code,
                         const std::string& token, const StopCheck& stop, SeriesHeader& header,
                         std::string& error) {
  RelayLine rejoined;
  if (!Request(std::move(relay), RelayRejoinRequest(code, token), error) ||
      !ExpectRelay(RelayLine::Kind::kRejoined, rejoined, stop, error)) {
    return false;
  }
  token_ = token;
  // The log's first lines are the greeting and the header; the others, the keys taken.
  constexpr std::size_t kHeaderLines = 4;
  caughtUpAt_ = rejoined.lines > kHeaderLines ? rejoined.lines - kHeaderLines : 0;
  return ReadHeader(stop, header, error);
}

bool NetworkGame::Watch(std::unique_ptr<LineLink> relay, const std::string& code,
                        const StopCheck& stop, SeriesHeader& header, std::string& error) {
  RelayLine watching;
  return Request(std::move(relay), RelayWatchRequest(code), error) &&
         ExpectRelay(RelayLine::Kind::kWatching, watching, stop, error) &&
         ReadHeader(stop, header, error);
}

void NetworkGame::StartReading() {
  lastHeard_ = NetworkNow();
  if (reading_ == Reading::kThread) reader_ = std::thread([this] { ReadLoop(); });
}

void NetworkGame::ReadLoop() {
  while (ReadStep(std::nullopt) != Step::kOver) {
  }
}

void NetworkGame::Pump() {
  if (reading_ != Reading::kPumped || readOver_ || !connection_) return;
  Step step = Step::kHandled;
  while (step == Step::kHandled) step = ReadStep(0);
  readOver_ = step == Step::kOver;
}

NetworkGame::Step NetworkGame::ReadStep(std::optional<int> mostMs) {
  const std::int64_t now = NetworkNow();
  const std::int64_t pingDue = connection_->lastSent() + limits_.keepAliveNs;
  const std::int64_t silentAt = lastHeard_ + limits_.silenceNs;
  if (now >= silentAt) {
    Fail((connection_->midLine() ? "no whole line from " + other_ + " in "
                                 : "nothing heard from " + other_ + " for ") +
             Seconds(limits_.silenceNs),
         Unheard(*connection_, limits_.silenceNs));
    return Step::kOver;
  }
  if (now >= pingDue) {
    if (!Send(Line(Message::Kind::Ping))) {
      Fail(Lost(other_));
      return Step::kOver;
    }
    return Step::kHandled;
  }
  const int waitMs =
      std::min(static_cast<int>((std::min(pingDue, silentAt) - now + 999'999) / 1'000'000),
               mostMs.value_or(std::numeric_limits<int>::max()));
  std::string line;
  switch (connection_->ReadLine(line, waitMs)) {
    case LineLink::Read::kLine:
      lastHeard_ = NetworkNow();
      return Handle(line) ? Step::kHandled : Step::kOver;
    case LineLink::Read::kTimedOut:
      return Step::kQuiet;
    case LineLink::Read::kInterrupted:
      return Step::kOver;
    case LineLink::Read::kTooLong:
      Refuse(TooLong(), "");
      return Step::kOver;
    case LineLink::Read::kClosed:
    case LineLink::Read::kFailed:
      Fail(Lost(other_));
      return Step::kOver;
  }
  return Step::kOver;
}

bool NetworkGame::HandleRelay(const std::string& line) {
  std::string why;
  const auto said = ParseRelayLine(line, why);
  if (!said) {
    Fail("the relay sent " + why + ": " + Quoted(line, kQuotedPiece));
    return false;
  }
  switch (said->kind) {
    case RelayLine::Kind::kAway:
    case RelayLine::Kind::kBack: {
      std::lock_guard lock(mutex_);
      away_ = said->kind == RelayLine::Kind::kBack ? std::nullopt
              : said->seat == "host"               ? std::optional(Seat::Host)
                                                   : std::optional(Seat::Guest);
    }
      Wake();
      return true;
    case RelayLine::Kind::kClose: {
      const std::string closed = "the relay closed the connection: " + Quoted(said->reason);
      if (seat_ != Seat::Spectator) {
        Fail(closed);
        return false;
      }
      // A spectator plays on the keys it has: its game fails only if it needs one more.
      {
        std::lock_guard lock(mutex_);
        otherDone_ = true;
        doneLine_ = "moonbarr: " + closed;
      }
      Wake();
      return false;
    }
    default:
      Fail("the relay sent a line that is not in the protocol: " + Quoted(line, kQuotedPiece));
      return false;
  }
}

bool NetworkGame::Handle(const std::string& line) {
  if (relayed_ && IsRelayLine(line)) return HandleRelay(line);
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
    case Message::Kind::Press: {
      // A spectator, and a player who came back, may be sent the whole log at once.
      const std::size_t most = seat_ == Seat::Spectator || caughtUpAt_ > 0
                                   ? std::max(limits_.keysWaiting, kMostLogLines)
                                   : limits_.keysWaiting;
      const bool fromHost = message->kind == Message::Kind::Keys;
      bool inProtocol = false;
      bool flood = false;
      {
        std::lock_guard lock(mutex_);
        // Keys come from the host, presses from the guest; a host that came back is sent
        // its own keys from the relay's log first, and the guest's presses after them.
        const bool ownLog = seat_ == Seat::Host && logKeysRead_ < caughtUpAt_;
        inProtocol = seat_ == Seat::Host ? fromHost == ownLog : fromHost;
        if (ownLog) ++logKeysRead_;
        // While the host's game waits at a wait the guest does not answer, the guest's
        // game cannot be past it: the press was typed for a wait that is over. A host that
        // catches up is not yet where the guest's game is.
        if (inProtocol && !fromHost && atWait_ && !SeatAnswers(Seat::Guest, wait_) && !waitOfLog_) {
          return true;
        }
        flood = inProtocol && keys_.size() >= most;
        if (inProtocol && !flood) keys_.push_back(message->key);
      }
      if (!inProtocol) break;
      if (flood) {
        Refuse("a flood of keys: more than " + std::to_string(most) + " not yet taken", "");
        return false;
      }
      Wake();
      return true;
    }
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
  Fail(other_ + " sent " + why + shown, why);
}

void NetworkGame::Fail(const std::string& line, const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    failure_ = "moonbarr: " + line;
  }
  // The failure is set before the close goes, and no line of the game's thread follows it.
  if (reason.empty()) {
    connection_->EndSending();
  } else {
    SendClose(reason);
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

std::optional<Seat> NetworkGame::Away() const {
  std::lock_guard lock(mutex_);
  return away_;
}

bool NetworkGame::CatchingUp() const {
  std::lock_guard lock(mutex_);
  return keysTaken_ < caughtUpAt_;
}

bool NetworkGame::Failed() const {
  std::lock_guard lock(mutex_);
  return failure_.has_value();
}

void NetworkGame::KeyWaitBegins(const KeyWaitInfo& wait) {
  Check();
  std::lock_guard lock(mutex_);
  wait_ = wait;
  atWait_ = true;
  waitOfLog_ = keysTaken_ < caughtUpAt_;
  // Keys the guest typed for a wait that is over count no more, as keys typed before a
  // wait never do; a host that catches up keeps the keys of its log.
  if (seat_ == Seat::Host && !SeatAnswers(Seat::Guest, wait) && keysTaken_ >= caughtUpAt_) {
    keys_.clear();
  }
}

KeyWait NetworkGame::LastWait() const {
  std::lock_guard lock(mutex_);
  return wait_.kind;
}

void NetworkGame::Press(KeyPress key) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;  // a key typed after the game
    // A player who came back: the log answers this wait already.
    if (keysTaken_ < caughtUpAt_) return;
  }
  Message press = Line(Message::Kind::Press);
  press.key = key;
  if (!Send(press)) Fail(Lost(other_));
}

std::optional<KeyPress> NetworkGame::Take() {
  Check();
  std::lock_guard lock(mutex_);
  if (keys_.empty()) {
    if (otherDone_) {
      throw ProgramExit(kExitCannotRun,
                        doneLine_.empty() ? "moonbarr: " + other_ + " has left" : doneLine_);
    }
    return std::nullopt;
  }
  const KeyPress key = keys_.front();
  keys_.pop_front();
  ++keysTaken_;
  return key;
}

std::size_t NetworkGame::keysWaiting() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

void NetworkGame::KeyTaken(KeyPress key) {
  {
    std::lock_guard lock(mutex_);
    atWait_ = false;
    // A host that came back does not send again the keys of the log it catches up on.
    const bool fromLog = keysObserved_++ < caughtUpAt_;
    if (seat_ != Seat::Host || fromLog || wait_.kind == KeyWait::FarewellKey) return;
  }
  Message keys = Line(Message::Kind::Keys);
  keys.key = key;
  if (!Send(keys)) Fail(Lost(other_));
}

void NetworkGame::Finish(int status) {
  if (!Failed()) {
    // A spectator says nothing but its farewell, whenever it leaves.
    if (seat_ == Seat::Spectator || (status == kExitNormal && LastWait() == KeyWait::FarewellKey)) {
      if (connection_) connection_->SendLast(FormatMessage(Line(Message::Kind::Bye)));
    } else {
      SendClose(status == kExitNormal       ? self_ + " left the game"
                : status == kExitKeysUsedUp ? self_ + " has used up its keys"
                                            : self_ + " stopped");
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
  closing_ = true;
  connection_->Interrupt();
  if (reader_.joinable()) reader_.join();
  if (doorman_.joinable()) doorman_.join();
  connection_->Close(kLingerMs);
}

}  // namespace moonbarr
