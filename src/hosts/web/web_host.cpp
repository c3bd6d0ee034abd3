#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "hosting/replay_file.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "network/network_game.h"
#include "page_bridge.h"
#include "page_relay.h"
#include "pictures/png_file.h"
#include "web/page_pads.h"
#include "web/page_touch.h"

namespace moonbarr {

namespace {

// The game clock may run this far ahead of the page's. The page's timers fire no sooner
// than 4 ms after they are set, so the flight's half-millisecond pauses add up to a
// longer wait before the game hands the thread back.
constexpr std::int64_t kLeadNs = 4'000'000;
// While the game is busy the canvas is drawn at most once a frame; before a wait of a
// frame or longer, and at a key wait, always.
constexpr std::int64_t kFrameNs = 16'000'000;
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// The name under which the page keeps its settings, in warnings.
constexpr const char* kKeptName = "the page's kept settings";

// A network game's wait hands the page its thread for this long at most, so that its lines
// are read, its pings sent and its silence noticed while the game waits on.
constexpr double kPumpMs = 250;

void StopIf(bool stop) {
  if (stop) throw ProgramExit(kExitNormal);
}

Seat SeatOf(NetworkRole role) {
  return role == NetworkRole::kHost    ? Seat::Host
         : role == NetworkRole::kGuest ? Seat::Guest
                                       : Seat::Spectator;
}

// Meets the other player at the page's relay as the plan's role says: the host is given its
// code, which the page shows, and waits for its guest; the guest and the spectator take the
// host's series into config. False when stop said so (error empty) or no game came about
// (error says why).
bool MeetAtRelay(NetworkGame& game, const RunPlan& plan, RunConfig& config, const StopCheck& stop,
                 std::string& error) {
  page::ShowStatus(ConnectingToRelay(*plan.relay));
  auto relay = ConnectPageRelay(*plan.relay, stop, error);
  if (!relay) return false;
  if (plan.network == NetworkRole::kHost) {
    const auto code = game.AskToHost(std::move(relay), stop, error);
    if (!code) return false;
    page::ShowStatus(WaitingAtRelay(*code));
    page::Invite(*code);
    return game.AwaitGuest(*code, {config.seed, config.clock, config.commandTail}, stop, error);
  }
  SeriesHeader header;
  const bool met = plan.network == NetworkRole::kSpectator
                       ? game.Watch(std::move(relay), plan.code, stop, header, error)
                       : game.JoinAtRelay(std::move(relay), plan.code, stop, header, error);
  if (!met) return false;
  config.seed = header.seed;
  config.clock = header.clock;
  config.commandTail = header.tail;
  return true;
}

}  // namespace

GameEnd WebHost::Run(const RunPlan& plan) {
  stop_ = false;
  RunConfig config = plan.config;
  std::optional<NetworkGame> network;
  if (plan.network != NetworkRole::kNone) {
    network.emplace(SeatOf(plan.network), NetworkLimits{}, Reading::kPumped);
    std::string error;
    const StopCheck stop = [this] { return stop_; };
    if (!MeetAtRelay(*network, plan, config, stop, error)) {
      page::ShowStatus("");
      if (error.empty()) return {};
      return {kExitCannotRun, "moonbarr: " + error};
    }
    network_ = &*network;
  }
  originMs_ = emscripten_get_now();
  clock_ = 0;
  woken_ = false;
  shownVersion_ = ~0ULL;
  heldAtMs_.reset();
  replay_ = ReplayHeader(config.seed, config.clock, config.commandTail);
  narrator_ = Narrator();
  config.toneSink = this;
  config.keyObserver = [this](KeyPress key) {
    replay_ += ReplayKeyLine(key);
    if (network_) network_->KeyTaken(key);
  };
  session_.emplace(static_cast<HostEffects&>(*this), static_cast<SessionClock&>(*this), pads_,
                   settings_, config.seed, plan.Feeder(network_));
  page::RunStarts(originMs_);
  GameEnd end;
  try {
    end = RunGame(*this, config);
  } catch (const std::exception& error) {
    end = {kExitCannotRun, std::string("moonbarr: ") + error.what()};
  }
  if (network_) {
    network_->Finish(end.status);
    network_ = nullptr;
  }
  session_->CloseMenu();
  // A network game that failed while the other player was away: his panel goes.
  if (heldAtMs_) {
    HidePanel();
    ThawClock();
  }
  settings_ = session_->settings();
  session_.reset();
  page::ShowStatus("");
  page::ShowTouchControls({});
  return end;
}

void WebHost::LoadSettings(std::string_view text) {
  keptSettings_ = text;
  std::vector<std::string> warnings;
  settings_ = ReadSettings(text, kKeptName, warnings);
  // A page may go fullscreen only when the person asks for it.
  settings_.fullscreen = false;
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  page::SetSound(settings_.sound, settings_.volume);
  page::SetWholeNumberScale(settings_.integerScale);
}

Settings WebHost::KeptSettings() const {
  Settings kept = settings_;
  kept.fullscreen = false;
  return kept;
}

void WebHost::ShowOpponent(const Settings& settings) {
  settings_.computer = settings.computer;
  settings_.level = settings.level;
  page::ShowOpponent(settings.computer, settings.level);
}

KeyAction::Kind WebHost::KeyDown(const BrowserKey& event) {
  const BrowserKeyAction action = MapBrowserKey(event);
  if (!session_) return action.kind;
  const bool menuOpen = session_->menuOpen();
  const std::optional<MenuKey> menuKey = MapBrowserMenuKey(event);
  if (action.kind == KeyAction::Kind::Key && !menuOpen) {
    for (const KeyPress& key : action.keys) session_->KeyDown({action.kind, key}, menuKey);
  } else {
    session_->KeyDown({action.kind, {}}, menuKey);
  }
  // The open menu takes the keys, but the page's own.
  const bool pagesOwn = action.kind == KeyAction::Kind::ToggleFullscreen ||
                        action.kind == KeyAction::Kind::Screenshot;
  return menuOpen && !pagesOwn ? KeyAction::Kind::Menu : action.kind;
}

void WebHost::Pad(int index, std::string_view id, int buttons, int x, int y) {
  std::vector<PadEvent> events;
  LookAtBrowserPad(pads_, index, id, buttons, x, y,
                   static_cast<std::int64_t>(emscripten_get_now() * 1e6), events);
  if (session_) {
    session_->PadEvents(events);
    return;
  }
  for (const PadEvent& event : events) {
    if (event.kind != PadEvent::Kind::kPress) page::ShowNote(PadNote(event));
  }
}

void WebHost::Touch(std::string_view control) {
  const std::optional<KeyPress> key = TouchKey(control);
  if (key && session_) session_->KeyDown({KeyAction::Kind::Key, *key}, std::nullopt);
}

void WebHost::ToggleMenu() {
  if (session_) session_->ToggleMenu();
}

void WebHost::MenuTap(int row) {
  if (session_) session_->MenuTap(row);
}

void WebHost::ToggleSound() {
  if (session_) {
    session_->ToggleSound();
    return;
  }
  settings_.sound = !settings_.sound;
  SetSound(settings_.sound, settings_.volume);
  KeepSetting(Setting::kSound, settings_);
}

void WebHost::FullscreenChanged(bool on) {
  if (session_) {
    session_->FullscreenChanged(on);
    return;
  }
  settings_.fullscreen = on;
  KeepSetting(Setting::kFullscreen, settings_);
}

void WebHost::Stop() {
  if (session_) session_->CloseMenu();
  stop_ = true;
  page::Wake();
}

std::vector<std::uint8_t> WebHost::Screenshot() const {
  if (!machine_) return {};
  return PngFile(machine_->Capture());
}

std::string WebHost::SetSound(bool on, int volume) {
  page::SetSound(on, volume);
  return "";
}

bool WebHost::SetFullscreen(bool on) {
  // The browser says when it has gone in or out (FullscreenChanged).
  page::SetFullscreen(on);
  return on;
}

void WebHost::SetIntegerScale(bool on) {
  page::SetWholeNumberScale(on);
}

std::string WebHost::SaveScreenshot(const std::string&) {
  page::SavePicture(Screenshot());
  return "The screen went to the browser's downloads.";
}

void WebHost::ShowPanel(const TextPanel& panel) {
  page::ShowPanel(&panel);
}

void WebHost::HidePanel() {
  page::ShowPanel(nullptr);
}

void WebHost::FreezeClock() {
  heldAtMs_ = emscripten_get_now();
  page::HoldClock(true, originMs_);
}

void WebHost::ThawClock() {
  // The game's clock runs on from where it stood.
  originMs_ += emscripten_get_now() - *heldAtMs_;
  heldAtMs_.reset();
  page::HoldClock(false, originMs_);
  page::Wake();
}

void WebHost::KeepSetting(Setting which, const Settings& now) {
  if (which == Setting::kComputer || which == Setting::kLevel) {
    page::ShowOpponent(now.computer, now.level);
  }
  keptSettings_ = WithSetting(keptSettings_, which, now);
  page::KeepSettings(keptSettings_);
}

void WebHost::ShowStatus(const std::string& status) {
  page::ShowStatus(status);
}

void WebHost::ShowNote(const std::string& note) {
  page::ShowNote(note);
}

void WebHost::Say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

void WebHost::Rumble(const RumbleStrength& rumble) {
  page::Rumble(rumble.ms, rumble.low, rumble.high);
}

void WebHost::Quit() {
  Stop();
}

void WebHost::ShowKeyWait(const KeyWaitInfo& wait, PersonsKeys keys) {
  page::ShowTouchControls(TouchControls(wait.kind, keys));
}

double WebHost::PageNow() const {
  return heldAtMs_ ? *heldAtMs_ : emscripten_get_now();
}

std::int64_t WebHost::RealNow() const {
  return static_cast<std::int64_t>((PageNow() - originMs_) * 1e6);
}

std::int64_t WebHost::Now() {
  clock_ = std::max(clock_, RealNow());
  return clock_;
}

void WebHost::Rest(std::int64_t deadline) {
  StopIf(stop_);
  if (!woken_) {
    const bool forever = deadline == kForever;
    const std::int64_t left = forever ? 0 : deadline - RealNow();
    if (forever || left > kLeadNs) {
      ShowScreen(forever || left >= kFrameNs);
      Yield(forever ? -1 : left);
    } else {
      clock_ = std::max(clock_, deadline);
    }
  }
  woken_ = false;
}

void WebHost::Wake() {
  woken_ = true;
  page::Wake();
}

void WebHost::SleepUntil(std::int64_t deadline) {
  StopIf(stop_);
  for (std::int64_t left = deadline - RealNow(); left > kLeadNs; left = deadline - RealNow()) {
    ShowScreen(left >= kFrameNs);
    Yield(left);
  }
  clock_ = std::max(clock_, deadline);
}

void WebHost::WaitForKey(const KeyWaitInfo& wait) {
  StopIf(stop_);
  const std::int64_t began = Now();
  ShowScreen(true);
  page::Narrate(narrator_.KeyWait(wait));
  session_->WaitForKey(wait, began);
}

void WebHost::ShellLanded(Impact impact) {
  session_->ShellLanded(impact);
}

void WebHost::MachineStarted(const MachineView& machine) {
  machine_ = machine;
  session_->MachineStarted(machine);
}

void WebHost::MachineStopped() {
  // The last picture shown stays on the canvas: the program's end clears the screen it
  // returns to, which no one sees.
  session_->MachineStopped();
}

void WebHost::ToneScheduled(const ToneEvent& tone) {
  page::QueueTone(tone.start, tone.end, tone.frequency, tone.divisor);
}

void WebHost::TonesCut(std::int64_t at) {
  page::CutTones(at);
}

void WebHost::ShowScreen(bool force) {
  if (!machine_) return;
  const std::uint64_t version = machine_->screenVersion();
  const std::int64_t now = RealNow();
  if (version == shownVersion_ || (!force && now - shownAt_ < kFrameNs)) return;
  const ScreenImage image = machine_->Capture();
  // The canvas takes the bytes red, green, blue, alpha: 0xAABBGGRR on this little-endian
  // machine.
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = image.palette[i];
    colours[i] = 0xFF000000U | static_cast<std::uint32_t>(c.b) << 16 |
                 static_cast<std::uint32_t>(c.g) << 8 | c.r;
  }
  rgba_.resize(image.indices.size());
  std::transform(image.indices.begin(), image.indices.end(), rgba_.begin(),
                 [&colours](std::uint8_t index) { return colours[index & 15]; });
  page::ShowPicture(rgba_.data(), image.width, image.height);
  shownVersion_ = version;
  shownAt_ = now;
}

void WebHost::Yield(std::int64_t ns) {
  const double ms = ns < 0 ? -1.0 : static_cast<double>(ns) / 1e6;
  page::Wait(network_ && (ms < 0 || ms > kPumpMs) ? kPumpMs : ms);
  Pump();
  // While the menu, or the other player's absence, holds the game's clock, until it lets go
  // or the connection fails.
  while (heldAtMs_ && !stop_ && !(network_ && network_->Failed())) {
    page::Wait(network_ ? kPumpMs : -1.0);
    Pump();
  }
  StopIf(stop_);
}

void WebHost::Pump() {
  if (!network_) return;
  network_->Pump();
  session_->LookAtPartner();
}

}  // namespace moonbarr
