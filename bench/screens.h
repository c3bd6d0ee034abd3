// The pictures the window benchmarks show: the screens a headless run stops at, changed a
// little or wholly from one frame to the next.
#pragma once

#include <string>

#include "flow/run_game.h"
#include "headless/headless_host.h"
#include "machine/key_script.h"
#include "machine/screen_image.h"

namespace moonbarr {

class Frames {
 public:
  // The title screen (text) or the battlefield (graphics); each next frame has one pixel
  // changed, or with whole every pixel changed, by turns.
  Frames(bool text, bool whole)
      : text_(text), whole_(whole), first_(ScreenAfter(text ? "" : "space")) {
    changed_ = first_;
    for (std::uint8_t& index : changed_.indices) index = static_cast<std::uint8_t>(index ^ 1);
  }

  const ScreenImage& first() const { return first_; }

  ScreenImage Next() {
    ++frame_;
    ScreenImage next = whole_ && frame_ % 2 ? changed_ : first_;
    if (!whole_) next.indices[(frame_ * 7919) % next.indices.size()] ^= 1;
    return next;
  }

  // What was shown, and where: "text screen onto 1280x960, one pixel changed".
  std::string Label(const std::string& where) const {
    return std::string(text_ ? "text" : "graphics") + " screen " + where +
           (whole_ ? ", whole picture changed" : ", one pixel changed");
  }

 private:
  static ScreenImage ScreenAfter(const char* script) {
    std::string error;
    HeadlessHost host(KeyFeeder(*ParseKeyScript(script, error)), "", "");
    RunConfig config;
    config.seed = 1;
    config.commandTail = "S9";
    RunGame(host, config);
    return CaptureScreen();
  }

  bool text_;
  bool whole_;
  ScreenImage first_;
  ScreenImage changed_;
  std::size_t frame_ = 0;
};

}  // namespace moonbarr
