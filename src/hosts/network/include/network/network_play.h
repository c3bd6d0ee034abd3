// A series as a run plays it: on any host, connected first when the plan has a network role,
// and recorded when the plan asks for a record. The host listens and makes its code before
// anything opens; connecting happens on the game's thread, before the series begins.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "flow/run_game.h"
#include "hosting/replay_file.h"
#include "hosting/run_plan.h"
#include "network/connection.h"
#include "network/network_game.h"

namespace moonbarr {

class NetworkPlay {
 public:
  // The network side of a plan with a network role: the host's port is listened on and its
  // code made now. On failure returns nothing and says why (a tail too long to send is the
  // command line's fault, status 2; a port that cannot be listened on, status 1).
  // A host at a relay is given its code there now.
  static std::unique_ptr<NetworkPlay> Open(const RunPlan& plan, PlanError& error);

  NetworkGame& game() { return game_; }
  // What the program says while it connects: "waiting for a player on port N, code XXXXXX"
  // ("waiting for a player, code XXXXXX" at a relay), or "connecting to HOST:PORT ...".
  const std::string& waiting() const { return waiting_; }
  // Where a friend may join in a browser, when the relay serves the web page; else empty.
  const std::string& link() const { return link_; }
  // Whether the series' header comes over the connection: the guest's, the spectator's,
  // and that of a host that takes its seat again.
  bool followsHeader() const { return game_.seat() != Seat::Host || rejoins_; }
  // Connects before the series begins. The guest, the spectator and a host that comes back
  // take the series' seed, clock and tail into the plan. Returns false when stop said so (error
  // empty) or no game came about (error says why).
  bool Connect(RunPlan& plan, const StopCheck& stop, std::string& error);
  // This machine's game has ended with the status: the other side is told. The seat token
  // kept for a game at a relay is forgotten, unless the connection failed: the same command
  // run again may take the seat again.
  void Finish(int status);

 private:
  explicit NetworkPlay(Seat seat) : game_(seat) {}

  NetworkGame game_;
  std::optional<Listener> listener_;
  bool relayed_ = false;  // the host's game is hosted at a relay
  bool rejoins_ = false;  // the host takes its seat again
  std::string code_;
  std::string waiting_;
  std::string link_;
  std::string tokenFile_;  // where the seat token is kept while the series lasts
};

// The address of the web page a relay serves, which joins the game of the code: http:// for
// ws:// and https:// for wss://, the relay's host and port (unless the scheme's own), and the
// folder of the relay's path, where the relay serves the page: ws://relay:8600/relay gives
// http://relay:8600/?join=CODE.
std::string PageLink(const RelayUrl& relay, const std::string& code);

// Where a player keeps the seat token of the game of the code between runs, so that it may
// take its seat again after a crash: $XDG_STATE_HOME/moonbarr/seat-CODE for the guest (the
// same command run again finds it), host-seat-CODE for the host (--host --code CODE), in
// ~/.local/state unless the variable says, readable by its user alone. Empty when neither
// variable says where.
std::string SeatTokenFile(const std::string& code, Seat seat);

// Plays the plan's series on the host, connected first in a network game, recording the keys
// its game takes (and sending them to the guest). stop says when a connection being made is
// to be given up. Returns how the run ended; the recorder is left for the caller to close.
GameEnd PlaySeries(GameHost& host, RunPlan& plan, NetworkPlay* network, ToneSink* tones,
                   ReplayRecorder& recorder, const StopCheck& stop);

}  // namespace moonbarr
