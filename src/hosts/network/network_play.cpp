/*
 * Sets up a networked game, plays it and clears up after it. Open picks the seat from the run
 * plan, and for a host also claims a relay code or opens a listening port. Connect then waits for
 * the guest or joins a game, and PlaySeries runs the game between Connect and Finish. A seat token
 * kept in a file per code and seat links separate runs: it is written when a relay game starts,
 * read to take the seat again, and removed once the game is over. An empty error text beside a
 * failed result means the run ended without a fault to report.
 */
#include "network/network_play.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "hosting/stop_signal.h"
#include "machine/program_exit.h"
#include "network/relay_link.h"

namespace moonbarr {

namespace {

// Gives an empty string for no path, an unreadable file or a first line that IsToken rejects, so
// callers need only one test for "no token kept".
std::string ReadToken(const std::string& file) {
  std::string token;
  if (file.empty()) return token;
  std::ifstream in(file);
  std::getline(in, token);
  return IsToken(token) ? token : std::string();
}

// Written where only its user may read it; a token that cannot be kept only means that a
// crash cannot be recovered from.
void KeepToken(const std::string& file, const std::string& token) {
  if (file.empty()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(fs::path(file).parent_path(), error);
  // The file is created empty and narrowed to its owner before the token goes in, so the token
  // never sits under wider permissions. If narrowing fails, the file stays empty and ReadToken
  // later finds nothing.
  std::ofstream(file, std::ios::trunc).close();
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, error);
  if (!error) std::ofstream(file, std::ios::trunc) << token << "\n";
}

}  // namespace

std::string PageLink(const RelayUrl& relay, const std::string& code) {
  const bool ownPort = relay.port == (relay.secure ? 443 : 80);
  std::string address = FormatEndpoint({relay.host, relay.port});
  // Cuts at the last colon, the one before the port, since an IPv6 host has colons of its own.
  if (ownPort) address.erase(address.rfind(':'));
  const std::string path = relay.path.substr(0, relay.path.find('?'));
  // Keeps the folder of the relay's path and drops its last part: "/play/relay?x=1" becomes
  // "/play/", then "?join=" and the code. A path without a slash gives npos + 1, which is 0, so
  // nothing of it is kept.
  return std::string(relay.secure ? "https://" : "http://") + address +
         path.substr(0, path.rfind('/') + 1) + "?join=" + code;
}

// Relative or unset variables are passed over, and with neither usable the empty result turns
// token keeping off. The host's prefix differs so that both players can share one machine and one
// code without overwriting each other's token.
std::string SeatTokenFile(const std::string& code, Seat seat) {
  std::string folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    folder = std::string(home) + "/.local/state";
  } else {
    return "";
  }
  return folder + "/moonbarr/" + (seat == Seat::Host ? "host-seat-" : "seat-") + code;
}

// Returns null with error filled in when the run cannot go on. Guests and spectators get an object
// that has touched no network yet; a new host already holds its code, so it can be shown before
// Connect blocks.
std::unique_ptr<NetworkPlay> NetworkPlay::Open(const RunPlan& plan, PlanError& error) {
  if (plan.network != NetworkRole::kHost) {
    const bool watch = plan.network == NetworkRole::kSpectator;
    std::unique_ptr<NetworkPlay> play(new NetworkPlay(watch ? Seat::Spectator : Seat::Guest));
    play->waiting_ = "connecting to " +
                     (plan.relay ? "the relay at " + FormatRelayUrl(*plan.relay)
                                 : FormatEndpoint(plan.endpoint)) +
                     " ...";
    return play;
  }
  if (std::string why = TailTooLongToSend(plan.config.commandTail); !why.empty()) {
    error = {kExitUsage, why};
    return nullptr;
  }
  std::unique_ptr<NetworkPlay> play(new NetworkPlay(Seat::Host));
  std::string why;
  if (plan.relay && !plan.code.empty()) {
    // The host comes back to its game: it connects and catches up once the window is open.
    play->rejoins_ = true;
    play->code_ = plan.code;
    play->tokenFile_ = SeatTokenFile(plan.code, Seat::Host);
    // Only checks that a token exists, so the host learns at once that it cannot return; Connect
    // reads it again for Rejoin.
    if (ReadToken(play->tokenFile_).empty()) {
      error = {kExitCannotRun, "no seat token is kept here for the game " + plan.code +
                                   ": only the program that hosted it takes its seat again"};
      return nullptr;
    }
    play->waiting_ = ConnectingToRelay(*plan.relay);
    return play;
  }
  if (plan.relay) {
    auto relay = ConnectRelay(*plan.relay, StopRequested, why);
    auto code = relay ? play->game_.AskToHost(std::move(relay), StopRequested, why) : std::nullopt;
    if (!code) {
      // An empty reason gives a normal exit status, not a failure.
      error = {why.empty() ? kExitNormal : kExitCannotRun, why};
      return nullptr;
    }
    play->relayed_ = true;
    play->code_ = *code;
    play->tokenFile_ = SeatTokenFile(play->code_, Seat::Host);
    KeepToken(play->tokenFile_, play->game_.token());
    play->waiting_ = WaitingAtRelay(play->code_);
    if (play->game_.pageServed()) play->link_ = PageLink(*plan.relay, play->code_);
    return play;
  }
  play->listener_ = Listener::Open(plan.endpoint, why);
  if (!play->listener_) {
    error = {kExitCannotRun, why};
    return nullptr;
  }
  const auto code = MakeCode(why);
  if (!code) {
    error = {kExitCannotRun, why};
    return nullptr;
  }
  play->code_ = *code;
  play->waiting_ = "waiting for a player on port " + std::to_string(play->listener_->port()) +
                   ", code " + play->code_;
  return play;
}

// A new host waits here, by relay or by listener, and sends its own seed, clock and command tail.
// Everyone else, a returning host included, falls through to the end, where the received header
// replaces those three values in the plan.
bool NetworkPlay::Connect(RunPlan& plan, const StopCheck& stop, std::string& error) {
  if (relayed_) {
    std::cout << waiting_ << std::endl;
    if (!link_.empty()) std::cout << "or in a browser: " << link_ << std::endl;
    if (game_.AwaitGuest(code_, {plan.config.seed, plan.config.clock, plan.config.commandTail},
                         stop, error)) {
      return true;
    }
    // A game its host leaves before its guest came is over at the relay.
    std::error_code ignored;
    std::filesystem::remove(tokenFile_, ignored);
    return false;
  }
  if (listener_) {
    std::cout << waiting_ << std::endl;
    const bool joined = game_.Host(
        std::move(*listener_), code_,
        {plan.config.seed, plan.config.clock, plan.config.commandTail}, stop,
        [](const std::string& line) { std::cerr << "moonbarr: " << line << std::endl; }, error);
    // The listener was moved into Host, so the emptied member is dropped whether or not a guest
    // joined.
    listener_.reset();
    return joined;
  }
  SeriesHeader header;
  if (plan.relay) {
    auto relay = ConnectRelay(*plan.relay, stop, error);
    if (!relay) return false;
    if (game_.seat() == Seat::Spectator) {
      if (!game_.Watch(std::move(relay), plan.code, stop, header, error)) return false;
    } else {
      // A seat token kept for the code: this player dropped out of the game, and comes back.
      if (tokenFile_.empty()) tokenFile_ = SeatTokenFile(plan.code, game_.seat());
      const std::string token = ReadToken(tokenFile_);
      if (!token.empty()) {
        if (!game_.Rejoin(std::move(relay), plan.code, token, stop, header, error)) {
          // The relay refuses it: the game is over, or forgot the seat.
          std::error_code ignored;
          // Other failures leave the token in place, so a later run can try the seat again. The
          // test relies on the opening words of the error text, which must stay in step with it.
          if (error.starts_with("the relay closed")) std::filesystem::remove(tokenFile_, ignored);
          return false;
        }
      } else if (!game_.JoinAtRelay(std::move(relay), plan.code, stop, header, error)) {
        return false;
      } else {
        KeepToken(tokenFile_, game_.token());
      }
    }
  } else if (!game_.Join(plan.endpoint, plan.code, stop, header, error)) {
    return false;
  }
  plan.config.seed = header.seed;
  plan.config.clock = header.clock;
  plan.config.commandTail = header.tail;
  return true;
}

GameEnd PlaySeries(GameHost& host, RunPlan& plan, NetworkPlay* network, ToneSink* tones,
                   ReplayRecorder& recorder, const StopCheck& stop) {
  // The record is opened once the series' header is known: the guest's after it has joined,
  // that of a host that comes back after it has taken its seat again.
  const auto openRecord = [&] {
    if (plan.record.empty()) return std::string();
    return recorder.Open(plan.record, plan.config.seed, plan.config.clock, plan.config.commandTail);
  };
  const bool follows = network && network->followsHeader();
  // With its own header known, a record that cannot be opened ends the run before anyone is waited
  // for.
  if (!follows) {
    if (const std::string error = openRecord(); !error.empty()) {
      return {kExitCannotRun, "moonbarr: " + error};
    }
  }
  if (network) {
    std::string error;
    if (!network->Connect(plan, stop, error)) {
      if (error.empty()) return {};
      return {kExitCannotRun, "moonbarr: " + error};
    }
  }
  if (follows) {
    if (const std::string error = openRecord(); !error.empty()) {
      // The connection is already up here, so the game must be finished with the failing status
      // before returning.
      network->Finish(kExitCannotRun);
      return {kExitCannotRun, "moonbarr: " + error};
    }
  }
  RunConfig config = plan.config;
  config.toneSink = tones;
  // Every key the game takes is recorded, then sent to the guest.
  config.keyObserver = [&recorder, network](KeyPress key) {
    // Recording comes first: if it fails, the throw keeps the key from being sent on.
    if (const std::string failed = recorder.KeyTaken(key); !failed.empty()) {
      throw ProgramExit(kExitCannotRun, "moonbarr: " + failed);
    }
    if (network) network->game().KeyTaken(key);
  };
  const GameEnd end = RunGame(host, config);
  if (network) network->Finish(end.status);
  return end;
}

void NetworkPlay::Finish(int status) {
  game_.Finish(status);
  // Asked after the game's own Finish, so a failure met there counts too. A failed game keeps its
  // token for a later Rejoin.
  if (!tokenFile_.empty() && !game_.Failed()) {
    std::error_code ignored;
    std::filesystem::remove(tokenFile_, ignored);
  }
}

}  // namespace moonbarr
