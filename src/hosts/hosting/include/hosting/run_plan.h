// The plan of one run, made in one place from what asks for it (the command line, or the
// page's address, which stands for one), the settings kept between runs and the time of day:
// the series' seed, clock and tail, the keys the run types by itself, the settings in force,
// the computer's guns and levels, the network role, and where the run's files go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer.h"
#include "hosting/command_line.h"
#include "hosting/key_feeder.h"
#include "hosting/replay_file.h"
#include "hosting/settings.h"
#include "machine/civil_time.h"
#include "machine/machine.h"

namespace moonbarr {

enum class NetworkRole { kNone, kHost, kGuest, kSpectator };

struct RunPlan {
  RunConfig config;            // the series' seed, start clock and command tail
  std::vector<KeyPress> keys;  // the person's keys the run types: a script or a replay
  // The settings in force: the kept ones, and over them the command line's for this run.
  Settings settings;
  std::optional<ComputerLevels> computer;  // the computer's guns and levels, if it plays
  NetworkRole network = NetworkRole::kNone;
  Endpoint endpoint;  // where the host listens, or the guest connects
  std::string code;   // the code the guest joins, or the spectator watches, with; or the
                      // code of the game whose host's seat the host takes again
  std::optional<RelayUrl> relay;  // where the players meet, when they meet at a relay
  bool headless = false;
  std::optional<int> scale;  // the window's size as a multiple of 640 x 480
  std::string record;        // the files the run writes, when given
  std::string snapshots;
  std::string screenshot;

  // The keys the run types by itself: the plan's, and the computer's, whose random numbers
  // follow from the series' seed. The partner, when given, is the other machine.
  KeyFeeder Feeder(Partner* partner = nullptr) const;
};

// Why a plan could not be made: the exit status and the one line that says so.
struct PlanError {
  int status = 0;
  std::string line;
};

// The date and time a headless run starts at unless it is told otherwise, so that its
// pictures are the same from run to run.
inline constexpr CivilTime kHeadlessClock{1994, 3, 1, 9, 5, 0, 0};

// The run the command line asks for over the kept settings (a headless run keeps none: give
// it the defaults), at the time of day now. Reads the replay file and the key script it
// names. On failure returns nothing and says why.
std::optional<RunPlan> PlanRun(const CommandLine& line, const Settings& kept, const CivilTime& now,
                               PlanError& error);
// A recorded series played again.
RunPlan PlanReplay(const Replay& replay, const Settings& kept);

}  // namespace moonbarr
