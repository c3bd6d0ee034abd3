// The window host's picture: the window, the frames shown in it, fullscreen, and the
// screenshot of what it shows. Frames are drawn by the scaler straight onto the window's
// surface, and only the areas that changed go to the display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen_image.h"
#include "scaler.h"

namespace moonbarr {

// The window's title, which a replay extends with the name of the key it types.
inline constexpr const char* kWindowTitle = "Moonbarr";

struct VideoOptions {
  std::optional<int> scale;  // the window's size as a multiple of 640 x 480
  bool fullscreen = false;
  bool integerScale = false;  // the picture at a whole multiple of 640 x 480 only
};

class Video {
 public:
  explicit Video(const VideoOptions& options);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the window (SDL's video must be started) and shows it black. Without a scale, the
  // window is the largest multiple that fits the desktop, at most 2; a scale too large for
  // the desktop is reduced to fit, with one line on standard error. Returns an empty
  // string, or the one line that says why there is no window.
  std::string Open();
  SDL_Window* window() const { return window_; }

  // Shows this picture from now on, sending the display only what changed.
  void Show(ScreenImage image);
  // The window lost its picture (resized says it also has a new size): shows it again.
  void Refresh(bool resized);
  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  // Saves what the window shows as a PNG in the working folder and says so on standard error.
  void SaveScreenshot();

  // How long the display shows a frame, in nanoseconds.
  std::int64_t frameNs() const { return frameNs_; }

 private:
  // How fullscreen was reached: through SDL and the window manager, or without a manager by
  // covering the display with the window.
  enum class Fullscreen { Off, Managed, ByHand };

  // Points the scaler at the window's surface as it is now; false when there is none.
  bool AttachCanvas();
  void Send(const std::vector<Area>& areas);

  VideoOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, owned by SDL
  // Drawn on instead when the window's pixels are not 32-bit with 8-bit channels.
  SDL_Surface* staging_ = nullptr;
  bool sizeChanged_ = true;
  Scaler scaler_;
  Fullscreen fullscreen_ = Fullscreen::Off;
  SDL_Rect windowed_{};         // the window's place to return to from fullscreen
  bool placeWindowed_ = false;  // whether leaving fullscreen must put it there by hand
  std::vector<SDL_Rect> rects_;
  std::int64_t frameNs_ = 1'000'000'000 / 60;
};

}  // namespace moonbarr
