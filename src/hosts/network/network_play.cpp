#include "network/network_play.h"

#include <iostream>

#include "machine/program_exit.h"

namespace moonbarr {

std::unique_ptr<NetworkPlay> NetworkPlay::Open(const RunPlan& plan, PlanError& error) {
  if (plan.network == NetworkRole::kGuest) {
    std::unique_ptr<NetworkPlay> play(new NetworkPlay(Seat::Guest));
    play->waiting_ = "connecting to " + FormatEndpoint(plan.endpoint) + " ...";
    return play;
  }
  if (std::string why = TailTooLongToSend(plan.config.commandTail); !why.empty()) {
    error = {kExitUsage, why};
    return nullptr;
  }
  std::unique_ptr<NetworkPlay> play(new NetworkPlay(Seat::Host));
  std::string why;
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

bool NetworkPlay::Connect(RunPlan& plan, const StopCheck& stop, std::string& error) {
  if (listener_) {
    std::cout << waiting_ << std::endl;
    const bool joined = game_.Host(
        std::move(*listener_), code_,
        {plan.config.seed, plan.config.clock, plan.config.commandTail}, stop,
        [](const std::string& line) { std::cerr << "moonbarr: " << line << std::endl; }, error);
    listener_.reset();
    return joined;
  }
  SeriesHeader header;
  if (!game_.Join(plan.endpoint, plan.code, stop, header, error)) return false;
  plan.config.seed = header.seed;
  plan.config.clock = header.clock;
  plan.config.commandTail = header.tail;
  return true;
}

GameEnd PlaySeries(GameHost& host, RunPlan& plan, NetworkPlay* network, ToneSink* tones,
                   ReplayRecorder& recorder, const StopCheck& stop) {
  // The record is opened once the series' header is known: the guest's after it has joined.
  const auto openRecord = [&] {
    if (plan.record.empty()) return std::string();
    return recorder.Open(plan.record, plan.config.seed, plan.config.clock, plan.config.commandTail);
  };
  const bool guest = plan.network == NetworkRole::kGuest;
  if (!guest) {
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
  if (guest) {
    if (const std::string error = openRecord(); !error.empty()) {
      network->game().Finish(kExitCannotRun);
      return {kExitCannotRun, "moonbarr: " + error};
    }
  }
  RunConfig config = plan.config;
  config.toneSink = tones;
  // Every key the game takes is recorded, then sent to the guest.
  config.keyObserver = [&recorder, network](KeyPress key) {
    if (const std::string failed = recorder.KeyTaken(key); !failed.empty()) {
      throw ProgramExit(kExitCannotRun, "moonbarr: " + failed);
    }
    if (network) network->game().KeyTaken(key);
  };
  const GameEnd end = RunGame(host, config);
  if (network) network->game().Finish(end.status);
  return end;
}

}  // namespace moonbarr
