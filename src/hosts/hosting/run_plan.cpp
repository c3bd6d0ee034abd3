#include "hosting/run_plan.h"

#include "machine/key_script.h"
#include "machine/program_exit.h"

namespace moonbarr {

KeyFeeder RunPlan::Feeder(Partner* partner) const {
  std::optional<Computer> opponent;
  if (computer) opponent.emplace(*computer, config.seed);
  return KeyFeeder(keys, std::move(opponent), partner);
}

std::optional<RunPlan> PlanRun(const CommandLine& line, const Settings& kept, const CivilTime& now,
                               PlanError& error) {
  if (!line.replay.empty()) {
    std::string why;
    const auto replay = ReadReplayFile(line.replay, why);
    if (!replay) {
      error = {kExitCannotRun, why};
      return std::nullopt;
    }
    RunPlan plan = PlanReplay(*replay, kept);
    plan.headless = line.headless;
    plan.scale = line.scale;
    plan.record = line.record;
    plan.snapshots = line.snapshots;
    plan.screenshot = line.screenshot;
    return plan;
  }

  RunPlan plan;
  if (line.keys) {
    std::string why;
    const auto keys = ParseKeyScript(*line.keys, why);
    if (!keys) {
      error = {kExitUsage, "--keys: " + why};
      return std::nullopt;
    }
    plan.keys = *keys;
  }
  plan.config.clock = line.clock ? *line.clock : line.headless ? kHeadlessClock : now;
  plan.config.seed =
      line.seed ? *line.seed : static_cast<std::uint32_t>(MicrosecondsOfDay(plan.config.clock));
  plan.config.commandTail = line.tail;

  plan.settings = line.settings.Over(kept);

  if (line.host) {
    plan.network = NetworkRole::kHost;
    plan.endpoint = *line.host;
    plan.code = line.code;  // a host that comes back to its game at a relay
  } else if (line.join || line.joinRelayed) {
    plan.network = NetworkRole::kGuest;
    if (line.join) plan.endpoint = *line.join;
    plan.code = line.code;
  } else if (line.watch) {
    plan.network = NetworkRole::kSpectator;
    plan.code = line.code;
  }
  // A host meets its guest at a relay when the command line names one; a code is always
  // joined or watched at one, the command line's or else the settings file's.
  const bool relayed = line.joinRelayed || line.watch || line.settings.Gives(Setting::kRelay);
  if (plan.network != NetworkRole::kNone && relayed) {
    std::string why;
    plan.relay = ParseRelayUrl(plan.settings.relay, why);
    if (!plan.relay) {
      error = {kExitUsage, std::string(line.watch ? "--watch" : "--join") +
                               " CODE meets the host at a relay: give --relay URL, or set "
                               "relay in the settings file"};
      return std::nullopt;
    }
  }
  // The kept opponent plays only where the person plays at this keyboard: not headless, not
  // while keys are typed for him, not in a network game.
  const bool keysOfTheirOwn =
      line.headless || !plan.keys.empty() || plan.network != NetworkRole::kNone;
  plan.computer = keysOfTheirOwn ? ComputerLevelsOf(line)
                                 : ComputerLevelsFor(plan.settings.computer, plan.settings.level);

  plan.headless = line.headless;
  plan.scale = line.scale;
  plan.record = line.record;
  plan.snapshots = line.snapshots;
  plan.screenshot = line.screenshot;
  return plan;
}

RunPlan PlanReplay(const Replay& replay, const Settings& kept) {
  RunPlan plan;
  plan.config.seed = replay.seed;
  plan.config.clock = replay.clock;
  plan.config.commandTail = replay.tail;
  plan.keys = replay.keys;
  plan.settings = kept;
  return plan;
}

}  // namespace moonbarr
