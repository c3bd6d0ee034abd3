/*
 * Keeps the relay's games and clients and decides what each client is sent, without touching a
 * socket. The owner calls Open, Receive, Refuse and Gone as connections come, speak and go, and
 * Tick from time to time; answers go into a queue for each client, the ready hook tells of them,
 * and Next hands them out. A first message picks the client's role through Request; later ones go
 * to Line, which logs the host's lines for the others and passes the guest's to the host. The
 * calls share one State with no lock, so they must not overlap.
 */
#include "relay/relay.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/lines.h"
#include "protocol/relay_lines.h"
#include "relay/limits.h"

namespace moonbarr {

namespace {

constexpr std::int64_t Ns(std::chrono::nanoseconds span) {
  return span.count();
}

enum class Role { kNew, kHost, kGuest, kSpectator };
// Moves one way: from kWaiting to kPlaying in Join, and from either to kOver in End, never back.
enum class Phase { kWaiting, kPlaying, kOver };

// What waits to be sent to a client, in order.
struct Item {
  // kLog holds no text, only how far into the game's shared log to read, so a long log costs each
  // follower one small item rather than a copy.
  enum class Kind { kText, kLog, kClose };
  Kind kind = Kind::kText;
  std::string text;  // the message, or the reason of a close
  std::uint16_t code = kCloseNormal;
  std::size_t upTo = 0;  // kLog: the game's log up to this line
};

struct Game;

struct Client {
  ClientId id = 0;
  std::string address;
  Role role = Role::kNew;
  // Null before a request succeeds, and again once Forget or a Rejoin elsewhere takes the client
  // out of its game; both also close it.
  Game* game = nullptr;
  std::deque<Item> queue;
  std::size_t queuedBytes = 0;  // of the texts queued
  std::size_t logAt = 0;        // the next line of the game's log it is sent
  RelayTime heard = 0;
  RelayTime sent = 0;  // when the server last took something to send
  double allowance = kLineBurst;
  RelayTime allowed = 0;  // when the allowance was last topped up
  bool closing = false;   // its close is queued, or it is cut off: nothing more is taken
};

struct Seat {
  std::string_view name;  // "host" or "guest"
  std::string token;
  // 0 while nobody is connected; ids start at 1. Any other value has to be in State::clients,
  // which the clients.at calls count on.
  ClientId client = 0;
  RelayTime returnBy = 0;  // while the player is away, when its time runs out
  bool left = false;       // it said bye or close
};

struct Game {
  std::uint64_t number = 0;
  std::string code;
  std::string address;  // the host's
  Phase phase = Phase::kWaiting;
  bool hadGuest = false;
  Seat host{"host", {}};
  Seat guest{"guest", {}};
  // The host's lines but its pings: the header and the keys, one after another.
  std::string logText;
  // Where each line ends in logText. 32 bits do as long as kMaxLogBytes stays below 4 GiB.
  std::vector<std::uint32_t> logEnds;
  // The guest's presses since the host's last line, which a host that comes back has not
  // answered yet: it is sent them after the log.
  std::deque<std::string> unanswered;
  std::vector<ClientId> spectators;
  RelayTime deadline = 0;  // waiting: when it expires; over: when it is forgotten
  std::string ending;      // why it is over

  // With lines of 5 and 3 bytes logEnds is {5, 8}, and Line(1) is the 3 bytes from 5. The view is
  // good only until logText grows.
  std::string_view Line(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : logEnds[i - 1];
    return std::string_view(logText).substr(begin, logEnds[i] - begin);
  }
};

// Wrong codes an address may still give.
struct Allowance {
  double left = kWrongCodeBurst;
  RelayTime filled = 0;
};

bool HostSends(Message::Kind kind) {
  using K = Message::Kind;
  return kind == K::Greeting || kind == K::Seed || kind == K::Clock || kind == K::Tail ||
         kind == K::Keys || kind == K::Bye || kind == K::Close;
}

bool GuestSends(Message::Kind kind) {
  using K = Message::Kind;
  return kind == K::Greeting || kind == K::Code || kind == K::Press || kind == K::Bye ||
         kind == K::Close;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Rounds up: 1.2 s left reads "2", and a countdown does not say 0 while time remains.
std::string Seconds(std::int64_t ns) {
  return std::to_string((ns + 999'999'999) / 1'000'000'000);
}

}  // namespace

// All the relay's data, and the rules of its games. Clients and `hosted` hold plain pointers to
// games that `games` owns, so Forget has to clear them before it erases one.
struct Relay::State {
  State(std::int64_t limit, RelayHooks relayHooks, bool page)
      : returnLimit(limit), hooks(std::move(relayHooks)), servesPage(page) {}

  const std::int64_t returnLimit;
  const RelayHooks hooks;
  const bool servesPage;
  ClientId nextClient = 1;
  std::uint64_t nextGame = 1;
  std::unordered_map<ClientId, Client> clients;
  std::unordered_map<std::string, std::unique_ptr<Game>> games;  // by code
  std::unordered_map<std::string, int> waiting;                  // games waiting, by address
  std::unordered_map<std::string, std::deque<Game*>> hosted;     // by address, oldest first
  std::unordered_map<std::string, Allowance> wrongCodes;         // by address

  // ---- what a client is sent ----

  void Log(const std::string& line) const {
    if (hooks.log) hooks.log(line);
  }
  static std::string Who(const Client& client) {
    return "client " + std::to_string(client.id) + " (" + client.address + ")";
  }
  static std::string Name(const Game& game) { return "game " + std::to_string(game.number); }

  // Every item for a client is added here. Once it is closing nothing more is taken, so a close
  // stays last. Text past kMaxQueuedBytes cuts the client off instead of letting the queue grow
  // without end.
  void Queue(Client& client, Item item) {
    if (client.closing) return;
    if (item.kind == Item::Kind::kText) {
      if (client.queuedBytes + item.text.size() > kMaxQueuedBytes) {
        Cut(client, "it does not read what it is sent");
        return;
      }
      client.queuedBytes += item.text.size();
    }
    if (item.kind == Item::Kind::kClose) client.closing = true;
    client.queue.push_back(std::move(item));
    hooks.ready(client.id);
  }

  void Say(Client& client, std::string text) {
    Queue(client, {Item::Kind::kText, std::move(text)});
  }

  // An empty seat's id, 0, matches no client, so text for an absent player is dropped here.
  void Say(ClientId id, const std::string& text) {
    const auto found = clients.find(id);
    if (found != clients.end()) Say(found->second, text);
  }

  // The relay's last line to the client, its reason, and then the end of its connection.
  void Close(Client& client, std::uint16_t code, const std::string& reason) {
    // Only the first close counts: a later one, with another reason, is neither logged nor sent.
    if (client.closing) return;
    Log(Who(client) + " closed: " + reason);
    // Said before the close is queued, since Queue takes nothing once `closing` is set.
    Say(client, "relay close " + reason);
    Queue(client, {Item::Kind::kClose, reason, code});
  }

  // The client broke the protocol: it is closed with the reason, and a player's game ends
  // with it, as a direct game ends, since a program that breaks it cannot play on.
  void Fault(Client& client, std::uint16_t code, const std::string& reason, RelayTime now) {
    // The client is closed first, so End, which closes both players, leaves it its own reason and
    // gives the other one "the guest broke the protocol: ..." or the like.
    Close(client, code, reason);
    Broken(client, reason, now);
  }

  void Broken(Client& client, const std::string& reason, RelayTime now) {
    if (!client.game || (client.role != Role::kHost && client.role != Role::kGuest)) return;
    Game& game = *client.game;
    const Seat& seat = client.role == Role::kHost ? game.host : game.guest;
    if (seat.client != client.id) return;
    End(game, "the " + std::string(seat.name) + " broke the protocol: " + reason, now, true);
  }

  // Ends a connection without a goodbye: what is queued is thrown away and the cut hook is told. A
  // client whose close was already taken, or that was cut before, is left alone. The hook must not
  // call Gone before it returns, since callers such as Tick are still walking the clients.
  void Cut(Client& client, const std::string& why) {
    if (client.closing && client.queue.empty()) return;
    Log(Who(client) + " cut off: " + why);
    client.closing = true;
    client.queue.clear();
    client.queuedBytes = 0;
    hooks.cut(client.id);
  }

  // The client is sent the game's log to its end.
  void Follow(Client& client) {
    const std::size_t size = client.game->logEnds.size();
    if (client.closing) return;
    // A log item at the end of the queue is stretched instead of adding another: when the log
    // grows from 5 to 8 lines, its upTo goes from 5 to 8. If text was queued after it, a new item
    // is added, so lines and text keep their order.
    if (!client.queue.empty() && client.queue.back().kind == Item::Kind::kLog) {
      client.queue.back().upTo = size;
      hooks.ready(client.id);
    } else if (client.logAt < size) {
      Queue(client, {Item::Kind::kLog, "", kCloseNormal, size});
    }
  }

  // Everyone in the game but the one who is the cause: the players and the spectators.
  template <class Act>
  void Others(Game& game, ClientId except, Act act) {
    for (const ClientId id : {game.host.client, game.guest.client}) {
      if (id != 0 && id != except) act(clients.at(id));
    }
    for (const ClientId id : game.spectators) {
      if (id != except) act(clients.at(id));
    }
  }

  // ---- games ----

  void End(Game& game, const std::string& ending, RelayTime now, bool closePlayers) {
    // The first ending stands; later calls change neither the reason nor the deadline.
    if (game.phase == Phase::kOver) return;
    if (game.phase == Phase::kWaiting) Unwait(game);
    game.phase = Phase::kOver;
    game.ending = ending;
    game.host.returnBy = 0;
    game.guest.returnBy = 0;
    // A game that never began has nothing to watch.
    game.deadline = game.hadGuest ? now + Ns(kFinishedKept) : now;
    Log(Name(game) + " over: " + ending + " (" + std::to_string(game.logEnds.size()) +
        " lines of the host's)");
    // Queued after the log lines still to be sent, so spectators see those before the reason.
    // Players are closed only when asked: after a bye or close line they stay connected until they
    // go or Forget closes them.
    for (const ClientId id : game.spectators) Close(clients.at(id), kCloseNormal, ending);
    if (closePlayers) {
      for (const ClientId id : {game.host.client, game.guest.client}) {
        if (id != 0) Close(clients.at(id), kCloseNormal, ending);
      }
    }
  }

  // To be called once for a game, while its phase is still kWaiting; a second call would find no
  // entry or lower the count for another game.
  void Unwait(Game& game) {
    const auto found = waiting.find(game.address);
    if (--found->second == 0) waiting.erase(found);
  }

  // The game leaves the relay; whoever still follows it is told and closed.
  void Forget(Game& game) {
    if (game.phase == Phase::kWaiting) Unwait(game);
    auto& mine = hosted[game.address];
    mine.erase(std::find(mine.begin(), mine.end(), &game));
    if (mine.empty()) hosted.erase(game.address);
    std::vector<ClientId> following(game.spectators);
    for (const ClientId id : {game.host.client, game.guest.client}) {
      if (id != 0) following.push_back(id);
    }
    for (const ClientId id : following) {
      Client& client = clients.at(id);
      // Cleared before the game is destroyed: Next then drops queued log items, and Drop returns
      // early instead of reaching for a game that is gone.
      client.game = nullptr;
      Close(client, kCloseNormal, "the game's time at the relay is over");
    }
    games.erase(game.code);
  }

  // ---- what clients ask ----

  void Request(Client& client, std::string_view message, RelayTime now) {
    const auto words = Words(message);
    const std::string_view verb = words.size() >= 2 && words[0] == "relay" ? words[1] : "";
    if (verb == "host" && words.size() == 2) {
      Host(client, now);
    } else if (verb == "join" && words.size() == 3) {
      Join(client, words[2], now);
    } else if (verb == "watch" && words.size() == 3) {
      Watch(client, words[2], now);
    } else if (verb == "rejoin" && words.size() == 4) {
      Rejoin(client, words[2], words[3], now);
    } else {
      Close(client, kCloseViolation, "first ask the relay to host, join, watch or rejoin a game");
    }
  }

  void Host(Client& client, RelayTime now) {
    const auto waits = waiting.find(client.address);
    if (waits != waiting.end() && waits->second >= kMaxWaitingGamesPerAddress) {
      Close(client, kCloseTryLater,
            std::to_string(kMaxWaitingGamesPerAddress) +
                " games from this address wait for a guest already");
      return;
    }
    auto& mine = hosted[client.address];
    if (mine.size() >= static_cast<std::size_t>(kMaxGamesPerAddress)) {
      const auto over = std::find_if(mine.begin(), mine.end(),
                                     [](const Game* game) { return game->phase == Phase::kOver; });
      if (over == mine.end()) {
        Close(client, kCloseTryLater,
              std::to_string(kMaxGamesPerAddress) + " games from this address are under way");
        return;
      }
      Forget(**over);
    }
    if (games.size() >= kMaxGames) {
      Close(client, kCloseTryLater, "the relay holds all the games it can: try again later");
      return;
    }
    std::string error;
    std::optional<std::string> code;
    // Draws again while the code belongs to a game still kept, even a finished one; a failed draw
    // ends the loop with no code.
    do {
      code = MakeCode(error);
    } while (code && games.count(*code) != 0);
    const auto token = RandomCode(kTokenLength, error);
    if (!code || !token) {
      Log(error);
      Close(client, kCloseInternal, "the relay cannot draw a code");
      return;
    }
    auto game = std::make_unique<Game>();
    game->number = nextGame++;
    game->code = *code;
    game->address = client.address;
    game->host.token = *token;
    game->host.client = client.id;
    game->deadline = now + Ns(kWaitingLimit);
    client.role = Role::kHost;
    client.game = game.get();
    ++waiting[client.address];
    // Looked up again rather than through `mine`, whose entry Forget erases if the forgotten game
    // was the address's last.
    hosted[client.address].push_back(game.get());
    Log(Name(*game) + " hosted by " + Who(client));
    games.emplace(*code, std::move(game));
    Say(client, RelayHostingLine(*code, *token, servesPage));
  }

  // The game of a code a client gives, or nothing (and the client closed).
  Game* Find(Client& client, std::string_view given, RelayTime now) {
    Allowance* allowance = nullptr;
    // Tops up the address's allowance by the time gone by, one code for each kWrongCodeRefill.
    // With less than 1 left the client is refused before the lookup, even if its code is right:
    // after half a refill 0.25 has become 0.75, still too little. Right codes cost nothing, and an
    // address without an entry has its full allowance.
    if (const auto found = wrongCodes.find(client.address); found != wrongCodes.end()) {
      allowance = &found->second;
      allowance->left = std::min<double>(
          kWrongCodeBurst, allowance->left + static_cast<double>(now - allowance->filled) /
                                                 static_cast<double>(Ns(kWrongCodeRefill)));
      allowance->filled = now;
      if (allowance->left < 1) {
        Close(client, kCloseTryLater, "too many wrong codes from this address: try again later");
        return nullptr;
      }
    }
    // Codes may be given in either case; the keys of `games` must therefore hold no small letters.
    const auto found = games.find(Upper(given));
    if (found == games.end()) {
      Wrong(client, now);
      Close(client, kCloseViolation, "no game has this code");
      return nullptr;
    }
    return found->second.get();
  }

  // Takes one from the allowance. An old entry needs no topping up here, as Find has just done it;
  // only a new one has its clock set.
  void Wrong(const Client& client, RelayTime now) {
    const auto [allowance, fresh] = wrongCodes.try_emplace(client.address, Allowance{});
    if (fresh) allowance->second.filled = now;
    allowance->second.left -= 1;
  }

  void Join(Client& client, std::string_view code, RelayTime now) {
    Game* game = Find(client, code, now);
    if (!game) return;
    if (game->phase != Phase::kWaiting) {
      Close(client, kCloseViolation,
            game->phase == Phase::kOver
                ? "that game is over"
                : "that game has its guest: a dropped guest rejoins with its seat token");
      return;
    }
    std::string error;
    const auto token = RandomCode(kTokenLength, error);
    if (!token) {
      Log(error);
      Close(client, kCloseInternal, "the relay cannot draw a seat token");
      return;
    }
    Unwait(*game);
    game->phase = Phase::kPlaying;
    game->hadGuest = true;
    game->guest.token = *token;
    game->guest.client = client.id;
    client.role = Role::kGuest;
    client.game = game;
    Log(Name(*game) + ": " + Who(client) + " joined as the guest");
    Say(client, "relay joined " + *token);
    Follow(client);
    Say(game->host.client, "relay paired");
  }

  // Works in each phase: a waiting game's spectator follows it from the start, and a finished game
  // is replayed in full and then closed with its ending. The close is queued last, so the whole
  // log goes out before it.
  void Watch(Client& client, std::string_view code, RelayTime now) {
    Game* game = Find(client, code, now);
    if (!game) return;
    client.role = Role::kSpectator;
    client.game = game;
    game->spectators.push_back(client.id);
    Log(Name(*game) + ": " + Who(client) + " watches");
    Say(client, "relay watching");
    Follow(client);
    for (const Seat* seat : {&game->host, &game->guest}) {
      if (seat->returnBy != 0) Away(client, *seat, now);
    }
    if (game->phase == Phase::kOver) Close(client, kCloseNormal, game->ending);
  }

  void Rejoin(Client& client, std::string_view code, std::string_view token, RelayTime now) {
    Game* game = Find(client, code, now);
    if (!game) return;
    Seat* seat = nullptr;
    if (CodesMatch(token, game->host.token)) seat = &game->host;
    if (game->hadGuest && CodesMatch(token, game->guest.token)) seat = &game->guest;
    if (!seat) {
      Wrong(client, now);
      Close(client, kCloseViolation, "no seat of that game has this token");
      return;
    }
    if (game->phase == Phase::kOver) {
      Close(client, kCloseNormal, "that game is over: " + game->ending);
      return;
    }
    if (seat->client != 0) {
      Client& before = clients.at(seat->client);
      // Without its game, the old connection's later Gone cannot empty the seat or start the
      // countdown for the player who now holds it.
      before.game = nullptr;
      Close(before, kCloseNormal, "the player came back on another connection");
    }
    // Read before returnBy is cleared: the others are told "back" only if they were told "away".
    const bool wasAway = seat->returnBy != 0;
    seat->client = client.id;
    seat->returnBy = 0;
    client.role = seat == &game->host ? Role::kHost : Role::kGuest;
    client.game = game;
    Log(Name(*game) + ": " + Who(client) + " came back as the " + std::string(seat->name));
    // How many lines of the log come first: the player catches up on them.
    Say(client, "relay rejoined " + std::to_string(game->logEnds.size()));
    Follow(client);
    if (seat == &game->host) {
      for (const std::string& press : game->unanswered) Say(client, press);
    }
    const Seat& other = seat == &game->host ? game->guest : game->host;
    if (other.returnBy != 0) Away(client, other, now);
    if (wasAway) {
      Others(*game, client.id,
             [&](Client& each) { Say(each, "relay back " + std::string(seat->name)); });
    }
  }

  void Away(Client& client, const Seat& seat, RelayTime now) {
    Say(client, "relay away " + std::string(seat.name) + " " + Seconds(seat.returnBy - now));
  }

  // ---- the game's lines ----

  void Line(Client& client, std::string_view message, RelayTime now) {
    if (message == "relay" || message.substr(0, 6) == "relay ") {
      Fault(client, kCloseViolation, "a second request on one connection", now);
      return;
    }
    std::string why;
    const auto parsed = ParseMessage(message, why);
    if (!parsed) {
      Fault(client, kCloseViolation, why, now);
      return;
    }
    const Message::Kind kind = parsed->kind;
    // Receive has already noted that the client was heard, which is all a ping does here; it is
    // neither logged nor passed on.
    if (kind == Message::Kind::Ping) return;
    const bool ends = kind == Message::Kind::Bye || kind == Message::Kind::Close;
    // Not null here: whatever clears `game` also closes the client, and Receive drops messages
    // from a closing one.
    Game& game = *client.game;
    switch (client.role) {
      case Role::kSpectator:
        if (kind == Message::Kind::Bye) {
          Close(client, kCloseNormal, "the spectator left");
        } else {
          Close(client, kCloseViolation, "a spectator sends nothing but ping and bye");
        }
        return;
      case Role::kHost:
        if (!HostSends(kind)) {
          Fault(client, kCloseViolation, "a line the host does not send", now);
          return;
        }
        if (game.logText.size() + message.size() > kMaxLogBytes) {
          End(game, "the game's log is full", now, true);
          return;
        }
        game.logText += message;
        game.logEnds.push_back(static_cast<std::uint32_t>(game.logText.size()));
        game.unanswered.clear();
        // Before End, so that a final bye or close is queued ahead of the reason the spectators
        // are closed with.
        Others(game, client.id, [&](Client& each) { Follow(each); });
        if (ends) {
          game.host.left = true;
          End(game, kind == Message::Kind::Bye ? "the series is over" : "the host closed the game",
              now, false);
        }
        return;
      case Role::kGuest:
        if (!GuestSends(kind)) {
          Fault(client, kCloseViolation, "a line the guest does not send", now);
          return;
        }
        Say(game.host.client, std::string(message));
        if (kind == Message::Kind::Press) {
          if (game.unanswered.size() == kMaxUnanswered) game.unanswered.pop_front();
          game.unanswered.emplace_back(message);
        }
        if (ends) {
          game.guest.left = true;
          End(game, kind == Message::Kind::Bye ? "the series is over" : "the guest closed the game",
              now, false);
        }
        return;
      case Role::kNew:
        return;
    }
  }

  // Leaves no trace of the client's id in its game, because Others and End look ids up with
  // clients.at, which throws for an unknown one. A waiting game ends with its host; in a game
  // under way the seat is held for returnLimit; a finished one needs nothing more.
  void Drop(Client& client, RelayTime now) {
    Game* game = client.game;
    if (!game) return;
    if (client.role == Role::kSpectator) {
      auto& spectators = game->spectators;
      spectators.erase(std::find(spectators.begin(), spectators.end(), client.id));
      return;
    }
    Seat& seat = client.role == Role::kHost ? game->host : game->guest;
    if (seat.client != client.id) return;
    seat.client = 0;
    if (game->phase == Phase::kWaiting) {
      End(*game, "the host left before a guest came", now, false);
    } else if (game->phase == Phase::kPlaying && !seat.left) {
      seat.returnBy = now + returnLimit;
      Log(Name(*game) + ": the " + std::string(seat.name) + " dropped; its seat waits " +
          Seconds(returnLimit) + " s");
      Others(*game, client.id, [&](Client& each) { Away(each, seat, now); });
    }
  }

  void Tick(RelayTime now) {
    for (auto& [id, client] : clients) {
      // `sent` is not renewed when something is queued, so for a client idle until now the time
      // already runs: kStuckWrite has to be longer than kKeepAliveNs and the gap between ticks
      // together. Closing clients are checked too, so one that does not take its close is cut.
      if (!client.queue.empty() && now - client.sent > Ns(kStuckWrite)) {
        Cut(client, "it takes nothing it is sent");
      } else if (client.closing) {
        continue;
      } else if (now - client.heard > kSilenceNs) {
        // A plain close, not a Fault: the game goes on, and once the connection is gone the seat
        // waits for the player.
        Close(client, kCloseViolation, "nothing heard for " + Seconds(kSilenceNs) + " s");
      } else if (client.queue.empty() && now - client.sent >= kKeepAliveNs) {
        Say(client, "ping");
      }
    }
    std::vector<Game*> forgotten;
    for (auto& [code, game] : games) {
      if (game->phase == Phase::kWaiting && now >= game->deadline) {
        End(*game,
            "no guest came within " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::minutes>(kWaitingLimit).count()) +
                " minutes",
            now, true);
      } else if (game->phase == Phase::kPlaying) {
        for (const Seat* seat : {&game->host, &game->guest}) {
          if (seat->returnBy != 0 && now >= seat->returnBy) {
            End(*game,
                "the " + std::string(seat->name) + " did not come back within " +
                    Seconds(returnLimit) + " s",
                now, true);
            break;
          }
        }
      } else if (game->phase == Phase::kOver && now >= game->deadline) {
        forgotten.push_back(game.get());
      }
    }
    // Done afterwards because Forget erases from `games`, which the loop above walks. A game that
    // ended in this pass waits for a later one.
    for (Game* game : forgotten) Forget(*game);
    for (auto allowance = wrongCodes.begin(); allowance != wrongCodes.end();) {
      const double left =
          allowance->second.left + static_cast<double>(now - allowance->second.filled) /
                                       static_cast<double>(Ns(kWrongCodeRefill));
      // An address whose allowance is full again is treated like an unknown one, so its entry can
      // go and the map does not keep each address that ever erred.
      allowance = left >= kWrongCodeBurst ? wrongCodes.erase(allowance) : std::next(allowance);
    }
  }
};

Relay::Relay(std::int64_t returnLimitNs, RelayHooks hooks, bool servesPage)
    : state_(std::make_unique<State>(returnLimitNs, std::move(hooks), servesPage)) {}

Relay::~Relay() = default;

ClientId Relay::Open(const std::string& address, RelayTime now) {
  Client client;
  client.id = state_->nextClient++;
  client.address = address;
  client.heard = now;
  client.sent = now;
  client.allowed = now;
  const ClientId id = client.id;
  state_->clients.emplace(id, std::move(client));
  return id;
}

void Relay::Receive(ClientId id, std::string_view message, RelayTime now) {
  const auto found = state_->clients.find(id);
  if (found == state_->clients.end() || found->second.closing) return;
  Client& client = found->second;
  client.heard = now;
  // kLinesPerSecond come back each second, up to kLineBurst, and each message takes 1. Were the
  // rate 20, a pause of 100 ms would earn 2.
  client.allowance =
      std::min(kLineBurst, client.allowance +
                               static_cast<double>(now - client.allowed) * kLinesPerSecond / 1e9);
  client.allowed = now;
  if (client.allowance < 1) {
    state_->Fault(
        client, kCloseViolation,
        "more than " + std::to_string(static_cast<int>(kLinesPerSecond)) + " lines a second", now);
    return;
  }
  client.allowance -= 1;
  if (client.role == Role::kNew) {
    state_->Request(client, message, now);
  } else {
    state_->Line(client, message, now);
  }
}

void Relay::Refuse(ClientId id, std::uint16_t code, const std::string& reason, RelayTime now) {
  const auto found = state_->clients.find(id);
  if (found != state_->clients.end()) state_->Fault(found->second, code, reason, now);
}

void Relay::Gone(ClientId id, RelayTime now, std::string_view fault) {
  const auto found = state_->clients.find(id);
  if (found == state_->clients.end()) return;
  // Broken goes before Drop, which empties the seat Broken looks for; a player's game is then
  // over, so Drop starts no countdown. Ending it closes this client too, so the ready hook may be
  // called for an id about to vanish.
  if (!fault.empty()) {
    state_->Log(State::Who(found->second) + " closed: " + std::string(fault));
    state_->Broken(found->second, std::string(fault), now);
  }
  state_->Drop(found->second, now);
  state_->clients.erase(found);
}

// Each call hands out one message, or nothing once the queue is empty. A log item stays in front
// until its last line is taken, one line a call, while a text or a close leaves the queue at once.
std::optional<Outgoing> Relay::Next(ClientId id, RelayTime now) {
  const auto found = state_->clients.find(id);
  if (found == state_->clients.end()) return std::nullopt;
  Client& client = found->second;
  while (!client.queue.empty()) {
    Item& item = client.queue.front();
    Outgoing out;
    if (item.kind == Item::Kind::kLog) {
      // Without a game there is no log to read from; such an item is dropped and the next one
      // tried.
      if (!client.game || client.logAt >= item.upTo) {
        client.queue.pop_front();
        continue;
      }
      out.text = client.game->Line(client.logAt++);
      if (client.logAt >= item.upTo) client.queue.pop_front();
    } else {
      out.close = item.kind == Item::Kind::kClose;
      out.text = std::move(item.text);
      out.code = item.code;
      // Measured on out.text, since item.text has been moved from; a close was not counted when it
      // was queued.
      if (!out.close) client.queuedBytes -= out.text.size();
      client.queue.pop_front();
    }
    client.sent = now;
    out.more = !client.queue.empty();
    return out;
  }
  return std::nullopt;
}

void Relay::Tick(RelayTime now) {
  state_->Tick(now);
}

std::size_t Relay::clients() const {
  return state_->clients.size();
}

std::size_t Relay::games() const {
  return state_->games.size();
}

}  // namespace moonbarr
