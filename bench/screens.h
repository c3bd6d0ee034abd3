// The pictures the window benchmarks show: the screens a headless run stops at.
#pragma once

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"
#include "machine/screen_image.h"

namespace moonbarr {

// The title screen (text) with no keys; the battlefield (graphics) after "space".
inline ScreenImage ScreenAfter(const char* script) {
  std::string error;
  HeadlessHost host(KeyFeeder(*ParseKeyScript(script, error)), "", "");
  RunConfig config;
  config.seed = 1;
  config.commandTail = "S9";
  RunGame(host, config);
  return CaptureScreen();
}

}  // namespace moonbarr
