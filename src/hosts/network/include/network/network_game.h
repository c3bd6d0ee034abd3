// One series played by two machines, directly over TCP or through a relay. The host's game
// is the authority: its keyboard takes its own person's keys and, at the guest's waits, the
// guest's; every key its game takes goes to the guest, and through a relay to each
// spectator, whose game takes exactly those keys in order. Only the series' header and keys
// cross the connection, which is watched: a peer that goes away, falls silent or says
// something outside the protocol fails it. The conversation is the same over either link
// (LineLink); through a relay the relay's own lines come first and between.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hosting/command_line.h"
#include "hosting/partner.h"
#include "machine/civil_time.h"
#include "network/connection.h"
#include "network/protocol.h"
#include "protocol/relay_lines.h"

namespace moonbarr {

// What the host sends before the first key: the series' seed, start clock and command
// tail, as a record file's header holds them.
struct SeriesHeader {
  std::uint32_t seed = 0;
  CivilTime clock;
  std::string tail;
};

// The bounds a network game keeps to, in time and in number. The defaults are the game's;
// tests give shorter times.
struct NetworkLimits {
  // A side that has sent nothing for this long sends a ping...
  std::int64_t keepAliveNs = kKeepAliveNs;
  // ...and one that has heard no whole line for this long takes the connection for lost.
  std::int64_t silenceNs = kSilenceNs;
  // Keys come over and not yet taken, on either side: one more is a flood, which closes the
  // connection. The guest's own presses come only at its own waits, and the host's game
  // waits at each of them, so the host's keys run ahead by a turn's at most.
  std::size_t keysWaiting = 1024;
  // Wrong codes a waiting host takes: the last of them ends it. After each, the next code is
  // looked at no sooner than this pause, doubled for each wrong code before: 1, 2, 4, 8 s.
  int wrongCodes = 5;
  std::int64_t wrongCodePauseNs = 1'000'000'000;
};

// A line about a player turned away while the host waits, for its person to read.
using WaitingNote = std::function<void(const std::string& line)>;

// How a game reads the lines that come while the series lasts: on a thread of its own, or,
// where the program has no threads (the page), in Pump, which its host calls as it waits.
enum class Reading { kThread, kPumped };

// Why a command tail cannot be sent in a line, or an empty string.
std::string TailTooLongToSend(const std::string& tail);

// What a player at a relay is told while it reaches the relay, and a host there while it
// waits for its guest, in the window's title and under the page's picture alike.
std::string ConnectingToRelay(const RelayUrl& relay);
std::string WaitingAtRelay(const std::string& code);

class NetworkGame final : public Partner {
 public:
  // Not yet connected: Host or Join connects it before the game begins.
  explicit NetworkGame(Seat seat, const NetworkLimits& limits = {},
                       Reading reading = Reading::kThread);
  ~NetworkGame() override;
  NetworkGame(const NetworkGame&) = delete;
  NetworkGame& operator=(const NetworkGame&) = delete;

  // The host: waits on every player that connects until one greets in this protocol and
  // behaviour and gives the code, and sends it the header; the others are turned away, those
  // that broke the protocol or gave a wrong code with a note. While the series lasts, the
  // listener turns away every other player that connects. Returns false when stop says so
  // (error empty) or when no guest can join (error says why, in one line): the last wrong
  // code, or a system's failure.
  bool Host(Listener listener, const std::string& code, const SeriesHeader& header,
            const StopCheck& stop, const WaitingNote& note, std::string& error);
  // The guest: connects, greets, gives the code and reads the header.
  bool Join(const Endpoint& host, const std::string& code, const StopCheck& stop,
            SeriesHeader& header, std::string& error);

  // Through a relay, over a link connected to it. The host asks the relay to host a game and
  // is given its code, which it returns.
  std::optional<std::string> AskToHost(std::unique_ptr<LineLink> relay, const StopCheck& stop,
                                       std::string& error);
  // The host waits at the relay for its guest, which greets and gives the code as in a
  // direct game, and sends it the header.
  bool AwaitGuest(const std::string& code, const SeriesHeader& header, const StopCheck& stop,
                  std::string& error);
  // The guest takes the guest's seat of the game of the code, greets, gives the code and
  // reads the header.
  bool JoinAtRelay(std::unique_ptr<LineLink> relay, const std::string& code, const StopCheck& stop,
                   SeriesHeader& header, std::string& error);
  // A player takes its seat again with its seat token after a drop: the header and every
  // key so far come again, and its game catches up on them before it plays on. Its own keys
  // for the waits those keys answer are dropped. A host that comes back plays on as the
  // authority from there, and is sent the guest's presses its game has not answered yet.
  bool Rejoin(std::unique_ptr<LineLink> relay, const std::string& code, const std::string& token,
              const StopCheck& stop, SeriesHeader& header, std::string& error);
  // The spectator watches the game of the code: the header, then every key the host's game
  // takes, from the series' start however late it comes.
  bool Watch(std::unique_ptr<LineLink> relay, const std::string& code, const StopCheck& stop,
             SeriesHeader& header, std::string& error);
  // The seat token the relay gave this player, to take the seat again after a drop.
  const std::string& token() const { return token_; }
  // Whether the relay that hosts this game serves the web page, where a friend may join.
  bool pageServed() const { return pageServed_; }

  Seat seat() const override { return seat_; }
  void SetWake(std::function<void()> wake) override;
  void KeyWaitBegins(const KeyWaitInfo& wait) override;
  void Press(KeyPress key) override;
  std::optional<KeyPress> Take() override;
  bool Failed() const override;
  void Check() const override;
  std::optional<Seat> Away() const override;
  bool CatchingUp() const override;

  // The host sends each key its game takes to the guest, but the farewell's: each program
  // ends on its own player's key. (The key observer's part; nothing at the guest.)
  void KeyTaken(KeyPress key);
  // This machine's game has ended with the status: at the end of the series it says bye;
  // before it, why it leaves. Then the connection closes.
  void Finish(int status);

  // A pumped game's reading, done without waiting: handles every line that has come, sends a
  // ping when one is due, and fails a connection that has fallen silent. The game's thread.
  void Pump();

  // Keys come over and not yet taken: at most the limit's.
  std::size_t keysWaiting() const;

  // What crossed the connection, each way.
  std::uint64_t bytesSent() const { return connection_ ? connection_->bytesSent() : 0; }
  std::uint64_t bytesReceived() const { return connection_ ? connection_->bytesReceived() : 0; }

 private:
  // Reads the next line of the other side's within the silence limit, but its pings and,
  // through a relay, its word of a player away or back; through a relay it pings meanwhile.
  // Otherwise sets error (empty when stop said so).
  bool NextLine(std::string& line, const std::string& who, const StopCheck& stop,
                std::string& error);
  // Reads the relay's answer to a request, which must be of the kind.
  bool ExpectRelay(RelayLine::Kind kind, RelayLine& answer, const StopCheck& stop,
                   std::string& error);
  // Sends the request over the relay's link, which becomes this game's.
  bool Request(std::unique_ptr<LineLink> relay, const std::string& request, std::string& error);
  // The guest's or spectator's greeting done: reads the header and starts the reader.
  bool ReadHeader(const StopCheck& stop, SeriesHeader& header, std::string& error);
  // Takes one of the relay's lines while the game goes on; false when no more lines are to
  // be read.
  bool HandleRelay(const std::string& line);
  // Reads the next line of the greeting and header within the silence limit; it must be of the
  // kind. Otherwise sets error (empty when stop said so) and, where the protocol is
  // broken, closes with the reason.
  bool Expect(Message::Kind kind, Message& message, const std::string& who, const StopCheck& stop,
              std::string& error);
  // Whether the other side greets as this one does; if not, closes and says so.
  bool SameGreeting(const Message& greeting, const std::string& who, std::string& error);
  bool Send(const Message& message);
  // The host's first lines: its greeting and the series' header. False when a send fails.
  bool SendHeader(const SeriesHeader& header);
  // Sends the close with its reason as the connection's last line.
  void SendClose(const std::string& reason);
  // Fails for what the other side did, and closes with the reason.
  void Refuse(const std::string& why, const std::string& did);
  // Fails with the line, then closes with the reason when one is given; either way no line
  // goes out after.
  void Fail(const std::string& line, const std::string& reason = {});
  // Tells the host that a key has come or the connection failed.
  void Wake();
  // Reads the lines that come from now on: on the game's own thread, or in Pump.
  void StartReading();
  void ReadLoop();
  enum class Step { kHandled, kQuiet, kOver };
  // One step of the reading: a ping when one is due, else the next line within mostMs (when
  // given) and before the ping and the silence limit, handled. kOver once no more lines are
  // to be read.
  Step ReadStep(std::optional<int> mostMs);
  // The host's other thread while the series lasts: tells each player that connects that the
  // host already has one.
  void TurnAwayOthers();
  // Takes one line of the game; false when no more lines are to be read.
  bool Handle(const std::string& line);
  // Stops the reader and closes the connection, once.
  void Close();
  // The kind of key wait the game was at last.
  KeyWait LastWait() const;

  const Seat seat_;
  const NetworkLimits limits_;
  const Reading reading_;
  const std::string self_;  // "the host" or "the guest"
  const std::string other_;
  std::unique_ptr<LineLink> connection_;
  bool relayed_ = false;  // the link goes to a relay
  std::string token_;
  bool pageServed_ = false;
  std::thread reader_;
  std::int64_t lastHeard_ = 0;        // the reading's: when a whole line came last
  bool readOver_ = false;             // a pumped game's: no more lines are to be read
  std::optional<Listener> listener_;  // the host's, while the series lasts
  std::thread doorman_;
  std::atomic<bool> closing_ = false;

  mutable std::mutex mutex_;
  std::deque<KeyPress> keys_;  // come over, not yet taken
  bool otherDone_ = false;     // the other side said bye, or the relay closed
  std::string doneLine_;       // what a game that needs a key more is told then
  std::optional<Seat> away_;   // the player the relay says is away
  std::size_t keysTaken_ = 0;
  std::size_t caughtUpAt_ = 0;          // keys taken when a player who came back has caught up
  std::size_t logKeysRead_ = 0;         // a host that came back: its own keys read from the log
  std::size_t keysObserved_ = 0;        // keys this machine's game has taken
  std::optional<std::string> failure_;  // the line that says why the connection failed
  bool closed_ = false;
  KeyWaitInfo wait_;        // the key wait the game was at last
  bool atWait_ = false;     // and still is: its key has not been taken
  bool waitOfLog_ = false;  // a wait that a key of the log answers, for a player who came back

  std::mutex wakeMutex_;
  std::function<void()> wake_;
};

}  // namespace moonbarr
