// Reads the command line and runs the game in the chosen host.
#include <cerrno>
#include <cstring>
#include <iostream>

#include "flow/run_game.h"
#include "game/start_up.h"
#include "headless/headless_host.h"
#include "hosting/command_line.h"
#include "hosting/file_clash.h"
#include "hosting/key_feeder.h"
#include "hosting/local_clock.h"
#include "hosting/replay_file.h"
#include "hosting/settings.h"
#include "hosting/stop_signal.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/utf8.h"
#include "network/network_game.h"
#include "platform/console.h"
#include "sdl/sdl_host.h"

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

// --help and --version: a text that does not reach its reader is a failure.
int Show(const std::string& text) {
  std::cout << text << std::flush;
  if (!std::cout) {
    return CannotRun(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return kExitNormal;
}

}  // namespace

int main(int argc, char** argv) {
  UseParentConsole();
  // From the start, a stop signal ends the program normally, whenever it comes.
  InstallStopSignals();
  std::string error;
  const auto line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!line) return UsageError(error);
  if (line->help) return Show(UsageText());
  if (line->version) {
    return Show("moonbarr " MOONBARR_VERSION "\nThe game it plays is Moonbarr VGA " +
                std::string(kGameVersion) + ", the version its title screen shows.\n");
  }

  if (error = FindFileClash(*line); !error.empty()) return UsageError(error);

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
    const auto replay = ReadReplayFile(line->replay, error);
    if (!replay) return CannotRun(error);
    config.seed = replay->seed;
    config.clock = replay->clock;
    config.commandTail = replay->tail;
    keys = replay->keys;
  }

  // A network game: the host listens and shows the code to join with; the guest plays the
  // series the host sends.
  std::optional<NetworkGame> network;
  std::optional<Listener> listener;
  std::string code;
  std::string waiting;
  if (line->host) {
    if (error = TailTooLongToSend(config.commandTail); !error.empty()) return UsageError(error);
    listener = Listener::Open(*line->host, error);
    if (!listener) return CannotRun(error);
    const auto made = MakeCode(error);
    if (!made) return CannotRun(error);
    code = *made;
    waiting = "waiting for a player on port " + std::to_string(listener->port()) + ", code " + code;
    network.emplace(Seat::Host);
  }
  if (line->join) network.emplace(Seat::Guest);
  // Connects before the series begins; false when no game came about (error says why, or
  // is empty when stop said so). The guest takes the host's seed, clock and tail.
  const auto connect = [&](const StopCheck& stop) {
    if (line->host) {
      std::cout << waiting << std::endl;
      const bool joined = network->Host(
          *listener, code, {config.seed, config.clock, config.commandTail}, stop, error);
      listener.reset();  // one guest only
      return joined;
    }
    SeriesHeader header;
    if (!network->Join(*line->join, line->code, stop, header, error)) return false;
    config.seed = header.seed;
    config.clock = header.clock;
    config.commandTail = header.tail;
    return true;
  };

  // The window's settings, read once: the file's, and over them the command line's for this
  // run. Headless runs leave the file alone, so that their pictures never depend on it.
  SettingsFile settingsFile;
  if (!line->headless) {
    std::vector<std::string> warnings;
    if (std::string path = SettingsFile::DefaultPath(); !path.empty()) {
      settingsFile = SettingsFile(std::move(path), warnings);
    }
    for (const std::string& warning : warnings) std::cerr << "moonbarr: " << warning << "\n";
  }
  Settings settings = settingsFile.settings();
  if (line->mute) settings.sound = false;
  if (line->volume) settings.volume = *line->volume;
  if (line->fullscreen) settings.fullscreen = true;
  if (line->integerScale) settings.integerScale = true;
  if (!line->computer.empty()) {
    settings.computer = line->computer;
    settings.level = line->level.value_or(kDefaultLevel);
  }
  // The settings' opponent plays only where the person plays at this keyboard.
  const bool keysOfTheirOwn = !keys.empty() || network.has_value();

  // The keys the run types by itself: the person's from the script or the replay, and the
  // computer's, whose random numbers follow from the series' seed.
  std::optional<Computer> computer;
  const auto levels = line->headless || keysOfTheirOwn
                          ? ComputerLevelsOf(*line)
                          : ComputerLevelsFor(settings.computer, settings.level);
  if (levels) computer.emplace(*levels, config.seed);
  KeyFeeder feeder(keys, std::move(computer), network ? &*network : nullptr);

  // Every key the game takes is recorded, then sent to the guest.
  ReplayRecorder recorder;
  config.keyObserver = [&](KeyPress key) {
    if (const std::string failed = recorder.KeyTaken(key); !failed.empty()) {
      throw ProgramExit(kExitCannotRun, "moonbarr: " + failed);
    }
    if (network) network->KeyTaken(key);
  };
  // The replay file, when one is to be recorded, is opened once the host is ready and the
  // series' header known: the guest's after it has joined.
  const auto openRecord = [&] {
    if (line->record.empty()) return std::string();
    return recorder.Open(line->record, config.seed, config.clock, config.commandTail);
  };
  const auto finish = [&](const GameEnd& end) {
    if (network) network->Finish(end.status);
    return end;
  };

  if (line->headless) {
    HeadlessHost host(std::move(feeder), line->snapshots, line->screenshot);
    error = host.Prepare();
    if (error.empty() && !line->join) error = openRecord();
    if (!error.empty()) return CannotRun(error);
    if (network && !connect(StopRequested)) return error.empty() ? kExitNormal : CannotRun(error);
    if (line->join && !(error = openRecord()).empty()) {
      finish({kExitCannotRun, ""});
      return CannotRun(error);
    }
    const GameEnd end = finish(RunGame(host, config));
    if (!end.message.empty()) std::cerr << end.message << "\n";
    error = recorder.Close();
    if (error.empty() && end.status == kExitNormal) error = host.Finish();
    if (!error.empty()) return CannotRun(error);
    return end.status;
  }

  SdlOptions options;
  options.settings = settings;
  options.scale = line->scale;
  options.remember = [&settingsFile](Setting which, const Settings& now) {
    if (const std::string failed = settingsFile.Remember(which, now); !failed.empty()) {
      std::cerr << "moonbarr: " << failed << "\n";
    }
  };
  options.seed = config.seed;
  options.keys = std::move(feeder);
  options.snapshotDir = line->snapshots;
  options.screenshotPath = line->screenshot;
  SdlHost host(std::move(options));
  error = host.Open();
  if (error.empty() && !line->join) error = openRecord();
  if (!error.empty()) return CannotRun(error);
  config.toneSink = &host;
  const int status = host.Run([&]() -> GameEnd {
    if (network) {
      host.SetStatus(line->host ? waiting
                                : "connecting to " + FormatEndpoint(*line->join) + " ...");
      if (!connect([&host] { return host.Closing(); })) {
        if (error.empty()) return {};
        return {kExitCannotRun, "moonbarr: " + error};
      }
      if (line->join && !(error = openRecord()).empty()) {
        return finish({kExitCannotRun, "moonbarr: " + error});
      }
    }
    return finish(RunGame(host, config));
  });
  error = recorder.Close();
  return error.empty() ? status : CannotRun(error);
}
