// The window host's picture: the window, the frames shown in it, fullscreen, and the
// screenshot of what it shows. Frames are drawn by the scaler straight onto the window's
// surface, and only the areas that changed go to the display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/settings.h"
#include "hosting/text_panel.h"
#include "machine/screen_image.h"
#include "scaler.h"

namespace moonbarr {

// The window's title, which a replay extends with the name of the key it types.
inline constexpr const char* kWindowTitle = "Moonbarr";

struct VideoOptions {
  std::optional<int> scale;        // the window's size as a multiple of 640 x 480
  std::optional<WindowSize> size;  // the window's size otherwise, when not the default
  bool fullscreen = false;
  bool integerScale = false;  // the picture at a whole multiple of 640 x 480 only
};

class Video {
 public:
  explicit Video(const VideoOptions& options);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the window (SDL's video must be started) and shows it black. Without a scale or a
  // size, the window is the largest multiple that fits the desktop, at most 2; a scale too
  // large for the desktop is reduced to fit, with one line on standard error, and a size
  // quietly. Returns an empty string, or the one line that says why there is no window.
  std::string Open();
  SDL_Window* window() const { return window_; }

  // Shows this picture from now on, sending the display only what changed.
  void Show(ScreenImage image);
  // The window lost its picture (resized says it also has a new size): shows it again.
  // Returns whether anything went to the display.
  bool Refresh(bool resized);
  void SetTitle(const std::string& title);
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_ != Fullscreen::Off; }
  // The picture at whole multiples of 640 x 480 only, or at any size.
  void SetIntegerScale(bool on);
  // The window's size out of fullscreen, as it is now or will be again.
  WindowSize windowedSize() const;

  // Shows the panel over the picture from now on, until HidePanel.
  void ShowPanel(TextPanel panel);
  void HidePanel();

  // Saves the game's picture (never a panel over it) as a PNG in the folder, which is made
  // when missing; returns the line that says where, or why not.
  std::string SaveScreenshot(const std::string& folder);

  // How long the display shows a frame, in nanoseconds.
  std::int64_t frameNs() const { return frameNs_; }

 private:
  // How fullscreen was reached: through SDL and the window manager, or without a manager by
  // covering the display with the window.
  enum class Fullscreen { Off, Managed, ByHand };

  // Points the scaler at the window's surface as it is now; false when there is none.
  bool AttachCanvas();
  void Send(const std::vector<Area>& areas);
  // Draws the panel, when one is shown, over what the scaler just drew in areas.
  void Cover(std::vector<Area>& areas);

  VideoOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, owned by SDL
  // Drawn on instead when the window's pixels are not 32-bit with 8-bit channels.
  SDL_Surface* staging_ = nullptr;
  bool sizeChanged_ = true;
  bool blankCanvas_ =
      false;  // the next canvas is the window's first, which the display paints black
  Scaler scaler_;
  std::optional<TextPanel> panel_;
  std::vector<Area> areas_;
  Fullscreen fullscreen_ = Fullscreen::Off;
  SDL_Rect windowed_{};         // the window's place to return to from fullscreen
  bool placeWindowed_ = false;  // whether leaving fullscreen must put it there by hand
  std::vector<SDL_Rect> rects_;
  std::int64_t frameNs_ = 1'000'000'000 / 60;
};

}  // namespace moonbarr
