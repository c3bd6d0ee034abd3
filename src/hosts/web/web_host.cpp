#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "game/game_state.h"
#include "hosting/command_line.h"
#include "hosting/replay_file.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "page_bridge.h"
#include "pictures/png_file.h"
#include "shot/shot.h"

namespace moonbarr {

namespace {

// The game clock may run this far ahead of the page's. The page's timers fire no sooner
// than 4 ms after they are set, so the flight's half-millisecond pauses add up to a
// longer wait before the game hands the thread back.
constexpr std::int64_t kLeadNs = 4'000'000;
// While the game is busy the canvas is drawn at most once a frame; before a wait of a
// frame or longer, and at a key wait, always.
constexpr std::int64_t kFrameNs = 16'000'000;
// A scripted key is named under the screen for this long before it is typed.
constexpr std::int64_t kKeyNameShownNs = 300'000'000;
// Under the screen while the computer answers, when the person's keys but Esc and F1 do
// nothing.
constexpr const char* kComputersTurn = "The computer's turn";

// The name under which the page keeps its settings, in warnings.
constexpr const char* kKeptName = "the page's kept settings";
// The pause menu's layer: four bytes a pixel, red first, as the canvas takes them.
constexpr PixelFormat kLayerFormat{0, 8, 16, 0xFF000000};

void StopIf(bool stop) {
  if (stop) throw ProgramExit(kExitNormal);
}

}  // namespace

GameEnd WebHost::Run(RunConfig config, KeyFeeder feeder) {
  originMs_ = emscripten_get_now();
  clock_ = 0;
  stop_ = false;
  feeder_ = std::move(feeder);
  realKeys_ = feeder_.Done();
  computerAnswers_ = false;
  shownVersion_ = ~0ULL;
  seed_ = config.seed;
  impactsSeen_ = 0;
  keyWait_ = KeyWait::None;
  newOpponent_.reset();
  replay_ = ReplayHeader(config.seed, config.clock, config.commandTail);
  config.toneSink = this;
  config.keyObserver = [this](KeyPress key) { replay_ += ReplayKeyLine(key); };
  page::RunStarts(originMs_);
  running_ = true;
  started_ = true;
  GameEnd end;
  try {
    end = RunGame(*this, config);
  } catch (const std::exception& error) {
    end = {kExitCannotRun, std::string("moonbarr: ") + error.what()};
  }
  running_ = false;
  Show(true);
  page::Status("");
  return end;
}

void WebHost::LoadSettings(std::string_view text) {
  keptSettings_ = text;
  std::vector<std::string> warnings;
  settings_ = ReadSettings(text, kKeptName, warnings);
  // A page may go fullscreen only when the person asks for it.
  settings_.fullscreen = false;
  for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  page::Sound(settings_.sound, settings_.volume);
  page::WholeNumberScale(settings_.integerScale);
}

Settings WebHost::KeptSettings() const {
  std::vector<std::string> warnings;  // said when the page loaded
  return ReadSettings(keptSettings_, kKeptName, warnings);
}

void WebHost::RunOpponent(const std::string& computer, int level) {
  settings_.computer = computer;
  settings_.level = level;
  page::Opponent(computer, level);
}

KeyAction::Kind WebHost::KeyDown(const BrowserKey& event) {
  const BrowserKeyAction action = MapBrowserKey(event);
  if (menu_ && action.kind != KeyAction::Kind::ToggleFullscreen &&
      action.kind != KeyAction::Kind::Screenshot) {
    if (action.kind == KeyAction::Kind::Menu) {
      MenuPress(MenuKey::kClose);
    } else if (const auto key = MapBrowserMenuKey(event)) {
      MenuPress(*key);
    }
    return KeyAction::Kind::Menu;
  }
  if (action.kind == KeyAction::Kind::Menu) {
    if (running_) OpenMenu();
    return action.kind;
  }
  if (action.kind == KeyAction::Kind::Key) {
    for (const KeyPress& key : action.keys) Type(key);
  }
  return action.kind;
}

void WebHost::Type(const KeyPress& key) {
  if (!running_ || !realKeys_) return;
  if (computerAnswers_ && !ActsInComputersTurn(key)) return;
  if (const int speed = ChosenSpeed(keyWait_, key); speed && speed != settings_.speed) {
    settings_.speed = speed;
    Apply(Setting::kSpeed);
  }
  Keyboard().Push(key);
  page::Wake();
}

void WebHost::Pad(int index, std::string_view id, int buttons, int x, int y) {
  pads_.Look(index, id, buttons, x, y, static_cast<std::int64_t>(emscripten_get_now() * 1e6),
             padEvents_);
  // Each press may open or close the menu, or end the run: the events are taken first.
  std::vector<PadEvent> events;
  events.swap(padEvents_);
  for (const PadEvent& event : events) {
    if (event.kind == PadEvent::Kind::kPress) {
      PadPress(event.slot, event.control);
    } else {
      page::Note(PadNote(event));
    }
  }
}

void WebHost::PadPress(int slot, PadControl control) {
  if (menu_) {
    if (const auto key = PadMenuKey(control)) MenuPress(*key);
    return;
  }
  if (!running_ || !PadCounts(slot, pads_.count() >= 2, keyWait_, currentPlayer_)) return;
  const PadAction action = MapPadControl(control, keyWait_, settings_.speed);
  switch (action.kind) {
    case PadAction::Kind::kNone:
      break;
    case PadAction::Kind::kKey:
      Type(action.key);
      break;
    case PadAction::Kind::kMenu:
      OpenMenu();
      break;
    case PadAction::Kind::kSlower:
    case PadAction::Kind::kFaster:
      settings_.speed = SteppedSpeed(settings_.speed, action.kind);
      Apply(Setting::kSpeed);
      page::Note(SpeedNote(settings_.speed));
      break;
  }
}

void WebHost::ToggleMenu() {
  if (menu_) {
    CloseMenu();
  } else if (running_) {
    OpenMenu();
  }
}

void WebHost::ToggleSound() {
  settings_.sound = !settings_.sound;
  Apply(Setting::kSound);
}

void WebHost::FullscreenChanged(bool on) {
  if (settings_.fullscreen == on) return;
  settings_.fullscreen = on;
  keptSettings_ = WithSetting(keptSettings_, Setting::kFullscreen, settings_);
  page::Remember(keptSettings_);
  if (menu_) {
    menu_->Update(settings_);
    DrawMenu();
  }
}

void WebHost::OpenMenu() {
  heldAtMs_ = emscripten_get_now();
  page::Hold(true, originMs_);
  pads_.Release();
  menu_.emplace(settings_, realKeys_ ? "" : "Not while the keys are replayed.");
  DrawMenu();
}

void WebHost::CloseMenu() {
  menu_.reset();
  pads_.Release();
  page::Overlay(nullptr, 0, 0);
  // The game's clock runs on from where it stood.
  originMs_ += emscripten_get_now() - heldAtMs_;
  page::Hold(false, originMs_);
  page::Wake();
}

void WebHost::DrawMenu() {
  if (!menu_) return;
  int width = 0;
  int height = 0;
  page::OverlaySize(width, height);
  if (width < 1 || height < 1) return;
  overlay_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  DrawPanel(menu_->Panel(), {0, 0, width, height},
            {overlay_.data(), width, height, width, kLayerFormat});
  page::Overlay(overlay_.data(), width, height);
}

void WebHost::MenuPress(MenuKey key) {
  const MenuCommand command = menu_->Press(key);
  switch (command.kind) {
    case MenuCommand::Kind::kNone:
      break;
    case MenuCommand::Kind::kClose:
      CloseMenu();
      return;
    case MenuCommand::Kind::kChanged:
      settings_ = menu_->settings();
      Apply(command.setting);
      break;
    case MenuCommand::Kind::kScreenshot:
      page::SavePicture(Screenshot());
      menu_->SetNote("The screen went to the browser's downloads.");
      break;
    case MenuCommand::Kind::kQuit:
      CloseMenu();
      Stop();
      return;
  }
  DrawMenu();
}

void WebHost::Apply(Setting which) {
  switch (which) {
    case Setting::kSound:
    case Setting::kVolume:
      page::Sound(settings_.sound, settings_.volume);
      break;
    case Setting::kFullscreen:
      page::Fullscreen(settings_.fullscreen);
      break;
    case Setting::kIntegerScale:
      page::WholeNumberScale(settings_.integerScale);
      break;
    case Setting::kComputer:
    case Setting::kLevel:
      newOpponent_.emplace(settings_.computer, settings_.level);
      page::Opponent(settings_.computer, settings_.level);
      page::Wake();
      break;
    case Setting::kWindowSize:
    case Setting::kScreenshots:
    case Setting::kRumble:
    case Setting::kSpeed:
      break;
  }
  if (menu_) menu_->Update(settings_);
  keptSettings_ = WithSetting(keptSettings_, which, settings_);
  page::Remember(keptSettings_);
}

void WebHost::Stop() {
  if (menu_) CloseMenu();
  stop_ = true;
  page::Wake();
}

std::vector<std::uint8_t> WebHost::Screenshot() const {
  if (!started_) return {};
  return PngFile(CaptureScreen());
}

double WebHost::PageNow() const {
  return menu_ ? heldAtMs_ : emscripten_get_now();
}

std::int64_t WebHost::RealNow() const {
  return static_cast<std::int64_t>((PageNow() - originMs_) * 1e6);
}

std::int64_t WebHost::Now() {
  clock_ = std::max(clock_, RealNow());
  return clock_;
}

void WebHost::SleepUntil(std::int64_t deadline) {
  StopIf(stop_);
  NoteImpact();
  Rest(deadline, false);
}

void WebHost::WaitForKey() {
  StopIf(stop_);
  const std::int64_t began = Now();
  NoteImpact();
  keyWait_ = state.keyWait;
  currentPlayer_ = state.currentPlayer;
  Show(true);
  for (std::int64_t from = began; !AnswerKeyWait(from); from = Now()) {
  }
}

bool WebHost::AnswerKeyWait(std::int64_t began) {
  TakeOpponent();
  const bool computerAnswers = feeder_.ComputerAnswers();
  if (computerAnswers != computerAnswers_) page::Status(computerAnswers ? kComputersTurn : "");
  computerAnswers_ = computerAnswers;
  const auto typed = feeder_.Next();
  if (typed && typed->fromComputer) {
    // Typed when a person would have, counted from the wait's beginning (drawing the screen
    // is part of the pause), unless the person's Esc or F1 comes first.
    if (!Rest(began + typed->thinkNs, true)) Keyboard().Push(typed->key);
    return true;
  }
  if (typed) {
    page::Status("key: " + KeyName(typed->key));
    SleepUntil(Now() + kKeyNameShownNs);
    page::Status("");
    realKeys_ = feeder_.Done();
    Keyboard().Push(typed->key);
    return true;
  }
  while (Keyboard().Empty()) {
    if (newOpponent_) return false;
    Yield(-1);
  }
  return true;
}

void WebHost::TakeOpponent() {
  if (!newOpponent_) return;
  std::optional<Computer> computer;
  if (const auto levels = ComputerLevelsFor(newOpponent_->first, newOpponent_->second)) {
    computer.emplace(*levels, seed_);
  }
  feeder_.SetComputer(std::move(computer));
  newOpponent_.reset();
}

void WebHost::NoteImpact() {
  if (state.impacts == impactsSeen_) return;
  impactsSeen_ = state.impacts;
  if (!settings_.rumble || pads_.count() == 0) return;
  // How long and how hard, the more the worse the impact.
  switch (LastImpact(state)) {
    case Impact::Miss:
      break;
    case Impact::NearMiss:
      page::Rumble(150, 0.2, 0.4);
      break;
    case Impact::Hit:
      page::Rumble(400, 0.75, 1);
      break;
    case Impact::OwnGun:
      page::Rumble(700, 1, 1);
      break;
  }
}

void WebHost::ToneScheduled(const ToneEvent& tone) {
  page::Tone(tone.start, tone.end, tone.frequency, tone.divisor);
}

void WebHost::TonesCut(std::int64_t at) {
  page::Cut(at);
}

bool WebHost::Rest(std::int64_t deadline, bool untilKey) {
  const auto keyCame = [untilKey] { return untilKey && !Keyboard().Empty(); };
  for (std::int64_t left = deadline - RealNow(); left > kLeadNs && !keyCame();
       left = deadline - RealNow()) {
    Show(left >= kFrameNs);
    Yield(left);
  }
  if (keyCame()) return true;
  clock_ = std::max(clock_, deadline);
  return false;
}

void WebHost::Show(bool force) {
  const std::uint64_t version = ScreenVersion();
  const std::int64_t now = RealNow();
  if (version == shownVersion_ || (!force && now - shownAt_ < kFrameNs)) return;
  const ScreenImage image = CaptureScreen();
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
  page::Show(rgba_.data(), image.width, image.height);
  shownVersion_ = version;
  shownAt_ = now;
}

void WebHost::Yield(std::int64_t ns) {
  page::Wait(ns < 0 ? -1.0 : static_cast<double>(ns) / 1e6);
  while (menu_ && !stop_) page::Still();
  StopIf(stop_);
}

}  // namespace moonbarr
