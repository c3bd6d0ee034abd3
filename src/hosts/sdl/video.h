// The window host's picture: the window, the frames shown in it, fullscreen, and the
// screenshot of what it shows.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen_image.h"

namespace moonbarr {

// The window's title, which a replay extends with the name of the key it types.
inline constexpr const char* kWindowTitle = "Moonbarr";

class Video {
 public:
  Video() = default;
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the window (SDL's video must be started) and shows it black. scale is a multiple
  // of 640 x 480, or nothing for the largest that fits the desktop, at most 2. Returns an
  // empty string, or the one line that says why there is no window.
  std::string Open(std::optional<int> scale, bool fullscreen);

  // Shows this picture from now on.
  void Show(ScreenImage image);
  // Draws the current picture again.
  void Present();
  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  // Saves what the window shows as a PNG in the working folder and says so on standard error.
  void SaveScreenshot();

  // How long the display shows a frame, in nanoseconds.
  std::int64_t frameNs() const { return frameNs_; }

 private:
  void PlaceTexture(const SDL_Rect& target);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;     // the virtual screen, one texel per pixel
  SDL_Texture* prescaled_ = nullptr;  // a whole-number enlargement of it, for sharp-bilinear
  int prescaledWidth_ = 0;
  int prescaledHeight_ = 0;
  bool fullscreen_ = false;
  std::int64_t frameNs_ = 1'000'000'000 / 60;
  ScreenImage shown_;
  std::vector<std::uint32_t> argb_;
};

}  // namespace moonbarr
