// Reads the command line, plans the run and plays it on the host it asks for.
#include <cerrno>
#include <cstring>
#include <iostream>

#include "game/start_up.h"
#include "headless/headless_host.h"
#include "hosting/command_line.h"
#include "hosting/file_clash.h"
#include "hosting/local_clock.h"
#include "hosting/run_plan.h"
#include "hosting/settings.h"
#include "hosting/stop_signal.h"
#include "machine/program_exit.h"
#include "network/network_play.h"
#include "platform/console.h"
#include "sdl/sdl_host.h"

using namespace moonbarr;

namespace {

int UsageError(const std::string& error) {
  std::cerr << "moonbarr: " << error << "\nTry 'moonbarr --help' for more information.\n";
  return kExitUsage;
}

int CannotRun(const std::string& error) {
  std::cerr << "moonbarr: " << error << "\n";
  return kExitCannotRun;
}

// A stop signal while the network side opens ends the run without a line.
int Refused(const PlanError& error) {
  if (error.line.empty()) return error.status;
  return error.status == kExitUsage ? UsageError(error.line) : CannotRun(error.line);
}

// --help and --version: a text that does not reach its reader is a failure.
int Show(const std::string& text) {
  std::cout << text << std::flush;
  if (!std::cout) {
    return CannotRun(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return kExitNormal;
}

// The ending common to every host: the run's line, then the record closed.
int Ended(const GameEnd& end, ReplayRecorder& recorder) {
  if (!end.message.empty()) std::cerr << end.message << "\n";
  if (const std::string error = recorder.Close(); !error.empty()) return CannotRun(error);
  return end.status;
}

int RunHeadless(RunPlan& plan, NetworkPlay* network) {
  HeadlessHost host(plan.Feeder(network ? &network->game() : nullptr), plan.snapshots,
                    plan.screenshot);
  if (const std::string error = host.Prepare(); !error.empty()) return CannotRun(error);
  ReplayRecorder recorder;
  const GameEnd end = PlaySeries(host, plan, network, nullptr, recorder, StopRequested);
  const int status = Ended(end, recorder);
  if (status != kExitNormal) return status;
  if (const std::string error = host.Finish(); !error.empty()) return CannotRun(error);
  return status;
}

int RunWindow(RunPlan& plan, NetworkPlay* network, SettingsFile& settingsFile,
              std::string settingsMessage) {
  SdlOptions options;
  options.notice = std::move(settingsMessage);
  options.settings = plan.settings;
  options.scale = plan.scale;
  options.remember = [&settingsFile](Setting which, const Settings& now) {
    if (const std::string failed = settingsFile.Remember(which, now); !failed.empty()) {
      std::cerr << "moonbarr: " << failed << "\n";
    }
  };
  options.seed = plan.config.seed;
  options.keys = plan.Feeder(network ? &network->game() : nullptr);
  options.snapshotDir = plan.snapshots;
  options.screenshotPath = plan.screenshot;
  SdlHost host(std::move(options));
  if (const std::string error = host.Open(); !error.empty()) return CannotRun(error);
  if (network) host.ShowStatus(network->waiting());
  ReplayRecorder recorder;
  // The window says the run's line itself.
  const int status = host.Run([&] {
    return PlaySeries(host, plan, network, &host, recorder, [&host] { return host.Closing(); });
  });
  return Ended({status, ""}, recorder);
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

  // The window's settings, read once. Headless runs leave the file alone, so that their
  // pictures never depend on it.
  SettingsFile settingsFile;
  std::string settingsMessage;
  if (!line->headless) {
    std::vector<std::string> warnings;
    if (std::string path = SettingsFile::DefaultPath(); !path.empty()) {
      settingsFile = SettingsFile(std::move(path), warnings);
    }
    settingsMessage = SettingsMessage(warnings);
    if (!warnings.empty()) std::cerr << "moonbarr: " << settingsMessage << "\n";
  }
  PlanError refused;
  auto plan = PlanRun(*line, settingsFile.settings(), LocalClock(), refused);
  if (!plan) return Refused(refused);
  std::unique_ptr<NetworkPlay> network;
  if (plan->network != NetworkRole::kNone && !(network = NetworkPlay::Open(*plan, refused))) {
    return Refused(refused);
  }
  return plan->headless ? RunHeadless(*plan, network.get())
                        : RunWindow(*plan, network.get(), settingsFile, std::move(settingsMessage));
}
