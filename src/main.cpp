// Reads the command line and runs the game in the chosen host.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "hosting/command_line.h"
#include "hosting/replay_file.h"
#include "hosting/stop_signal.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "sdl_host/sdl_host.h"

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
  // From the start, a stop signal ends the program normally, whenever it comes.
  InstallStopSignals();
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
  if (line->keys) {
    const auto parsed = ParseKeyScript(*line->keys, error);
    if (!parsed) return UsageError("--keys: " + error);
    keys = *parsed;
  }

  RunConfig config;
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
  }

  // The replay file, when one is to be recorded, is opened once the host is ready.
  ReplayRecorder recorder;
  const auto openRecord = [&] {
    if (line->record.empty()) return std::string();
    config.keyObserver = [&recorder](KeyPress key) { recorder.KeyTaken(key); };
    return recorder.Open(line->record, config.seed, config.clock, config.commandTail);
  };

  if (line->headless) {
    HeadlessHost host(keys, line->snapshots, line->screenshot);
    error = host.Prepare();
    if (error.empty()) error = openRecord();
    if (!error.empty()) return CannotRun(error);
    const GameEnd end = RunGame(host, config);
    if (!end.message.empty()) std::cerr << end.message << "\n";
    if (end.status != kExitNormal) return end.status;
    error = host.Finish();
    if (!error.empty()) return CannotRun(error);
    return kExitNormal;
  }

  SdlOptions options;
  options.mute = line->mute;
  options.fullscreen = line->fullscreen;
  options.scale = line->scale;
  options.integerScale = line->integerScale;
  options.keys = keys;
  options.snapshotDir = line->snapshots;
  options.screenshotPath = line->screenshot;
  SdlHost host(options);
  error = host.Open();
  if (error.empty()) error = openRecord();
  if (!error.empty()) return CannotRun(error);
  config.toneSink = &host;
  return host.Run([&] { return RunGame(host, config); });
}
