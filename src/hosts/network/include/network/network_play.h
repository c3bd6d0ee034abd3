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
  static std::unique_ptr<NetworkPlay> Open(const RunPlan& plan, PlanError& error);

  NetworkGame& game() { return game_; }
  // What the program says while it connects: "waiting for a player on port N, code XXXXXX",
  // or "connecting to HOST:PORT ...".
  const std::string& waiting() const { return waiting_; }
  // Connects before the series begins. The guest takes the host's seed, clock and tail into
  // the plan. Returns false when stop said so (error empty) or no game came about (error
  // says why).
  bool Connect(RunPlan& plan, const StopCheck& stop, std::string& error);

 private:
  explicit NetworkPlay(Seat seat) : game_(seat) {}

  NetworkGame game_;
  std::optional<Listener> listener_;
  std::string code_;
  std::string waiting_;
};

// Plays the plan's series on the host, connected first in a network game, recording the keys
// its game takes (and sending them to the guest). stop says when a connection being made is
// to be given up. Returns how the run ended; the recorder is left for the caller to close.
GameEnd PlaySeries(GameHost& host, RunPlan& plan, NetworkPlay* network, ToneSink* tones,
                   ReplayRecorder& recorder, const StopCheck& stop);

}  // namespace moonbarr
