#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "hosting/replay_file.h"
#include "machine/key_script.h"
#include "machine/machine.h"
#include "machine/program_exit.h"
#include "machine/screen_image.h"
#include "page_bridge.h"
#include "web/png_file.h"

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

KeyAction::Kind WebHost::KeyDown(const BrowserKey& event) {
  const BrowserKeyAction action = MapBrowserKey(event);
  if (action.kind != KeyAction::Kind::Key || !running_ || !realKeys_) return action.kind;
  bool typed = false;
  for (const KeyPress& key : action.keys) {
    if (computerAnswers_ && !ActsInComputersTurn(key)) continue;
    Keyboard().Push(key);
    typed = true;
  }
  if (typed) page::Wake();
  return action.kind;
}

void WebHost::Stop() {
  stop_ = true;
  page::Wake();
}

std::vector<std::uint8_t> WebHost::Screenshot() const {
  if (!started_) return {};
  return PngFile(CaptureScreen());
}

std::int64_t WebHost::RealNow() const {
  return static_cast<std::int64_t>((emscripten_get_now() - originMs_) * 1e6);
}

std::int64_t WebHost::Now() {
  clock_ = std::max(clock_, RealNow());
  return clock_;
}

void WebHost::SleepUntil(std::int64_t deadline) {
  StopIf(stop_);
  Rest(deadline, false);
}

void WebHost::WaitForKey() {
  StopIf(stop_);
  const std::int64_t began = Now();
  Show(true);
  const bool computerAnswers = feeder_.ComputerAnswers();
  if (computerAnswers != computerAnswers_) page::Status(computerAnswers ? kComputersTurn : "");
  computerAnswers_ = computerAnswers;
  const auto typed = feeder_.Next();
  if (typed && typed->fromComputer) {
    // Typed when a person would have, counted from the wait's beginning (drawing the screen
    // is part of the pause), unless the person's Esc or F1 comes first.
    if (!Rest(began + typed->thinkNs, true)) Keyboard().Push(typed->key);
    return;
  }
  if (typed) {
    page::Status("key: " + KeyName(typed->key));
    SleepUntil(Now() + kKeyNameShownNs);
    page::Status("");
    realKeys_ = feeder_.Done();
    Keyboard().Push(typed->key);
    return;
  }
  while (Keyboard().Empty()) Yield(-1);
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
  StopIf(stop_);
}

}  // namespace moonbarr
