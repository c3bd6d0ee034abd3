// Reads the command line, prepares the virtual PC and runs the game in the chosen host.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "game/program.h"
#include "hosts/command_line.h"
#include "hosts/headless/headless_host.h"
#include "hosts/key_script.h"
#include "hosts/replay_file.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/stop_signal.h"
#include "platform/machine.h"
#include "platform/program_exit.h"

using namespace moonbarr;

namespace {

// The date and time when a headless run starts, unless it is told otherwise.
constexpr CivilTime kHeadlessClock{1994, 3, 1, 9, 5, 0, 0};

int UsageError(const std::string& error) {
  std::cerr << "moonbarr: " << error << "\nTry 'moonbarr --help' for more information.\n";
  return kExitUsage;
}

int CannotRun(const std::string& error) {
  std::cerr << "moonbarr: " << error << "\n";
  return kExitCannotRun;
}

CivilTime LocalClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = std::min(local.tm_sec, 59);
  t.microsecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1'000'000);
  // DOS keeps dates from 1980 to 2099.
  t.year = std::clamp(t.year, 1980, 2099);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) return UsageError(error);
  if (line->help) {
    std::cout << UsageText();
    return kExitNormal;
  }
  if (line->version) {
    std::cout << "moonbarr " << MOONBARR_VERSION << "\n";
    return kExitNormal;
  }

  std::vector<KeyPress> keys;
  bool scripted = false;
  if (line->keys) {
    const auto parsed = ParseKeyScript(*line->keys, error);
    if (!parsed) return UsageError("--keys: " + error);
    keys = *parsed;
    scripted = true;
  }

  MachineConfig config;
  config.clock = line->clock ? *line->clock : line->headless ? kHeadlessClock : LocalClock();
  config.seed =
      line->seed ? *line->seed : static_cast<std::uint32_t>(MicrosecondsOfDay(config.clock));
  config.commandTail = line->tail;
  if (!line->replay.empty()) {
    std::ifstream file(line->replay, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) return CannotRun("cannot read the replay file " + line->replay);
    const auto replay = ParseReplay(text.str(), error);
    if (!replay) return CannotRun(line->replay + ": " + error);
    config.seed = replay->seed;
    config.clock = replay->clock;
    config.commandTail = replay->tail;
    keys = replay->keys;
    scripted = true;
  }

  // Starts the virtual PC in the host, and the replay file when one is to be recorded.
  ReplayRecorder recorder;
  const auto start = [&](Host& host) {
    if (!line->record.empty()) {
      std::string why = recorder.Open(line->record, config.seed, config.clock, config.commandTail);
      if (!why.empty()) return why;
    }
    StartMachine(host, config);
    if (!line->record.empty()) SetKeyObserver([&](KeyPress key) { recorder.KeyTaken(key); });
    return std::string();
  };

  if (line->headless) {
    InstallStopSignals();
    HeadlessHost host(keys, line->snapshots, line->screenshot);
    error = host.Prepare();
    if (error.empty()) error = start(host);
    if (!error.empty()) return CannotRun(error);
    try {
      RunProgram();
    } catch (const ProgramExit& exit) {
      if (exit.what()[0] != '\0') std::cerr << exit.what() << "\n";
      if (exit.status() != kExitNormal) return exit.status();
    }
    error = host.Finish();
    if (!error.empty()) return CannotRun(error);
    return kExitNormal;
  }

  SdlOptions options;
  options.mute = line->mute;
  options.fullscreen = line->fullscreen;
  options.scale = line->scale;
  options.scripted = scripted;
  options.keys = keys;
  options.snapshotDir = line->snapshots;
  options.screenshotPath = line->screenshot;
  SdlHost host(options);
  error = host.Open();
  if (error.empty()) error = start(host);
  if (!error.empty()) return CannotRun(error);
  return host.Run([] { RunProgram(); });
}
