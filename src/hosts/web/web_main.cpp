// The game as a web page: series after series, as the page asks for them, from the page's
// address or from a replay file dropped on the page.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/local_clock.h"
#include "hosting/pad_mapping.h"
#include "hosting/replay_file.h"
#include "hosting/run_plan.h"
#include "machine/program_exit.h"
#include "page_bridge.h"
#include "web/page_options.h"
#include "web/web_host.h"

using namespace moonbarr;

namespace {

// What the page asks for (moonbarr_request's kind).
enum class From { kAddress = 0, kReplay = 1 };

// The program as the page holds it: its host, and the run the page asked for next. The page
// is handed its address when the program starts (page::Started) and hands it back with each
// call.
struct PageProgram {
  WebHost host;
  std::optional<RunPlan> next;
};

// The run the page asks for: from the address's query and the page's relay, or a replay
// file's text and name.
// When it cannot be run, the page hears why and nothing changes.
std::optional<RunPlan> Requested(WebHost& host, From from, const std::string& text,
                                 const std::string& name) {
  std::string error;
  if (from == From::kReplay) {
    const auto replay = ReadReplayText(text, name, error);
    if (!replay) {
      page::Refused(kExitCannotRun, error);
      return std::nullopt;
    }
    return PlanReplay(*replay, host.KeptSettings());
  }
  // The address's query, and the relay the page came from.
  const auto options = ParsePageOptions(text, name, error);
  if (!options) {
    page::Refused(kExitUsage, error);
    return std::nullopt;
  }
  PlanError refused;
  auto plan = PlanRun(*options, host.KeptSettings(), LocalClock(), refused);
  if (!plan) {
    page::Refused(refused.status, refused.line);
    return std::nullopt;
  }
  // The address's opponent wins over the one the page keeps, as the command line's over the
  // settings file's; the page's select boxes show it.
  host.ShowOpponent(plan->settings);
  return plan;
}

}  // namespace

extern "C" {

// Each call from the page begins with the program it was handed when the program started.

// A key went down on the page. flags: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGr, 16 Num Lock,
// 32 held. Returns what it meant (KeyAction::Kind).
EMSCRIPTEN_KEEPALIVE int moonbarr_key(PageProgram* program, const char* code, const char* key,
                                      int flags) {
  BrowserKey event;
  event.code = code;
  event.key = key;
  event.shift = flags & 1;
  event.ctrl = flags & 2;
  event.alt = flags & 4;
  event.altGraph = flags & 8;
  event.numLock = flags & 16;
  event.repeat = flags & 32;
  return static_cast<int>(program->host.KeyDown(event));
}

// The page asks for a run: from its address's query and its relay's address (kind 0) or a
// replay file's text and name (kind 1). A run under way ends first.
EMSCRIPTEN_KEEPALIVE void moonbarr_request(PageProgram* program, const char* text, const char* name,
                                           int kind) {
  if (auto run = Requested(program->host, static_cast<From>(kind), text, name)) {
    program->next = std::move(run);
    program->host.Stop();
  }
}

// The settings the page keeps (the text of a settings file), before its first request.
EMSCRIPTEN_KEEPALIVE void moonbarr_settings(PageProgram* program, const char* text) {
  program->host.LoadSettings(text);
}

// A look at a gamepad: its id, the browser's number for it, the buttons held (bit n: button
// n of the browser's standard layout; below 0: the pad is gone) and its left stick's axes
// (-32768..32767).
EMSCRIPTEN_KEEPALIVE void moonbarr_pad(PageProgram* program, const char* id, int index, int buttons,
                                       int x, int y) {
  program->host.Pad(index, id, buttons, x, y);
}

// One of the page's touch controls, by name (page_touch.h), was pressed.
EMSCRIPTEN_KEEPALIVE void moonbarr_touch(PageProgram* program, const char* control) {
  program->host.Touch(control);
}

// What the page does to the program's settings (moonbarr_page's kind).
enum class PageDid { kMenu = 0, kSound = 1, kFullscreen = 2, kMenuTap = 3 };

// The page's Menu button or Sound button was pressed, the page went in or out of
// fullscreen (value 1 or 0), or a row of the menu's panel was tapped (value: the row).
EMSCRIPTEN_KEEPALIVE void moonbarr_page(PageProgram* program, int kind, int value) {
  WebHost& host = program->host;
  switch (static_cast<PageDid>(kind)) {
    case PageDid::kMenu:
      host.ToggleMenu();
      break;
    case PageDid::kSound:
      host.ToggleSound();
      break;
    case PageDid::kFullscreen:
      host.FullscreenChanged(value != 0);
      break;
    case PageDid::kMenuTap:
      host.MenuTap(value);
      break;
  }
}

// The page's screenshot button.
EMSCRIPTEN_KEEPALIVE void moonbarr_screenshot(PageProgram* program) {
  const std::vector<std::uint8_t> png = program->host.Screenshot();
  if (!png.empty()) page::SavePicture(png);
}

}  // extern "C"

int main() {
  // Held touch controls repeat as a gamepad's held directions do.
  page::TouchRepeat(static_cast<double>(kPadRepeatDelayNs) / 1e6,
                    static_cast<double>(kPadRepeatIntervalNs) / 1e6);
  // The program lasts as long as the page.
  const auto program = std::make_unique<PageProgram>();
  page::Started(program.get());
  for (;;) {
    while (!program->next) page::Wait(-1);
    const RunPlan plan = std::move(*program->next);
    program->next.reset();
    const GameEnd end = program->host.Run(plan);
    // A run the page stopped for another says nothing of its end.
    if (!program->next) page::RunEnded(end.status, end.message, program->host.replay());
  }
}
