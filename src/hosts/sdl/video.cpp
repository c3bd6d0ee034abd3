#include "video.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "hosting/text_panel.h"
#include "screenshot.h"
#include "sdl_platform.h"
#include "window_icon/window_icon.h"
#include "x11.h"

namespace moonbarr {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string NoWindow(const std::string& why) {
  return "cannot open a window: " + why + "; try --headless";
}

// SDL tries each video driver it knows, and one that finds no display of its kind may say so
// on standard error (libwayland does). Unless SDL_VIDEODRIVER chooses, only the drivers whose
// display the environment names are tried; with none named, only the console's.
std::string StartVideo() {
  if (!std::getenv("SDL_VIDEODRIVER")) ChooseVideoDriver();
  StayOffAMissingSessionBus();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return "";
  const char* named = std::getenv("DISPLAY");
  if (!named || !*named) named = std::getenv("WAYLAND_DISPLAY");
  return NoWindow(named && *named ? std::string("cannot reach the display ") + named
                                  : "no display found");
}

// The scaler draws straight onto 32-bit pixels whose channels are whole bytes.
bool Drawable(const SDL_PixelFormat& format) {
  const auto byte = [](Uint32 mask, Uint8 shift) { return mask == 0xFFu << shift; };
  return format.BytesPerPixel == 4 && byte(format.Rmask, format.Rshift) &&
         byte(format.Gmask, format.Gshift) && byte(format.Bmask, format.Bshift);
}

}  // namespace

Video::Video(const VideoOptions& options) : options_(options), scaler_(options.integerScale) {}

Video::~Video() {
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
}

std::string Video::Open() {
  if (std::string error = StartVideo(); !error.empty()) return error;
  SDL_Rect desktop{0, 0, 2 * kWidth, 2 * kHeight};
  SDL_GetDisplayBounds(0, &desktop);
  SDL_Rect usable = desktop;
  SDL_GetDisplayUsableBounds(0, &usable);
  windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
  if (options_.scale) {
    int factor = *options_.scale;
    const int fits = std::max(1, std::min(desktop.w / kWidth, desktop.h / kHeight));
    if (factor > fits) {
      std::cerr << "moonbarr: --scale " << factor << " does not fit the desktop (" << desktop.w
                << " x " << desktop.h << "); using --scale " << fits << "\n";
      factor = fits;
    }
    windowed_.w = kWidth * factor;
    windowed_.h = kHeight * factor;
  } else if (options_.size) {
    windowed_.w = std::clamp(options_.size->width, kWidth / 2, std::max(kWidth / 2, usable.w));
    windowed_.h = std::clamp(options_.size->height, kHeight / 2, std::max(kHeight / 2, usable.h));
  } else {
    const int factor = std::clamp(std::min(usable.w / kWidth, (usable.h - 40) / kHeight), 1, 2);
    windowed_.w = kWidth * factor;
    windowed_.h = kHeight * factor;
  }
  // The window's own pixels, not a renderer's texture: the scaler draws on them.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Hidden until the display knows to paint it black.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) {
    // Created over the whole desktop, so that it covers it without a window manager too.
    window_ = SDL_CreateWindow(kWindowTitle, desktop.x, desktop.y, desktop.w, desktop.h,
                               flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullscreen_ = Fullscreen::Managed;
    placeWindowed_ = true;
  } else {
    window_ =
        SDL_CreateWindow(kWindowTitle, windowed_.x, windowed_.y, windowed_.w, windowed_.h, flags);
  }
  if (!window_) return NoWindow(SDL_GetError());
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(kWindowIconArgb.data()), kWindowIconSize, kWindowIconSize, 32,
          kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  SDL_SetWindowMinimumSize(window_, kWidth / 2, kHeight / 2);
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    frameNs_ = 1'000'000'000 / mode.refresh_rate;
  }
  // A display that paints the window black needs none of its pixels until they show
  // something: the first picture goes out sooner, all the more at a large size, where each
  // new page of memory costs. Elsewhere the window is shown black at once.
  const bool paintedBlack = PaintedBlack(window_);
  blankCanvas_ = paintedBlack;
  SDL_ShowWindow(window_);
  if (!AttachCanvas()) return NoWindow(SDL_GetError());
  if (!paintedBlack) {
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }
  return "";
}

bool Video::AttachCanvas() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    surface_ = nullptr;
    scaler_.SetCanvas({});
    return false;
  }
  if (surface == surface_ && !sizeChanged_) return true;
  surface_ = surface;
  sizeChanged_ = false;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  SDL_Surface* canvas = surface;
  if (!Drawable(*surface->format)) {
    staging_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_) return false;
    SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
    canvas = staging_;
  }
  const SDL_PixelFormat& format = *canvas->format;
  scaler_.SetCanvas({static_cast<std::uint32_t*>(canvas->pixels),
                     canvas->w,
                     canvas->h,
                     canvas->pitch / 4,
                     {format.Rshift, format.Gshift, format.Bshift, format.Amask}},
                    blankCanvas_);
  blankCanvas_ = false;
  return true;
}

void Video::Send(const std::vector<Area>& areas) {
  if (areas.empty()) return;
  rects_.clear();
  for (const Area& area : areas) {
    rects_.push_back({area.x, area.y, area.width, area.height});
    if (staging_) SDL_BlitSurface(staging_, &rects_.back(), surface_, &rects_.back());
  }
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void Video::Cover(std::vector<Area>& areas) {
  if (!panel_ || areas.empty()) return;
  const Canvas& canvas = scaler_.canvas();
  const Area picture = PictureArea(canvas.width, canvas.height, scaler_.wholeMultiple());
  const Area panel = PanelArea(*panel_, picture, canvas.width, canvas.height);
  const auto overlaps = [&panel](const Area& a) {
    return a.x < panel.x + panel.width && panel.x < a.x + a.width && a.y < panel.y + panel.height &&
           panel.y < a.y + a.height;
  };
  if (std::none_of(areas.begin(), areas.end(), overlaps)) return;
  scaler_.Settle(panel);
  areas.push_back(DrawPanel(*panel_, picture, canvas));
}

void Video::Show(ScreenImage image) {
  if (!AttachCanvas()) {
    scaler_.Draw(std::move(image));
    return;
  }
  areas_ = scaler_.Draw(std::move(image));
  Cover(areas_);
  Send(areas_);
}

bool Video::Refresh(bool resized) {
  sizeChanged_ = sizeChanged_ || resized;
  if (!AttachCanvas()) return false;
  // A canvas the scaler has not drawn on yet gets everything; otherwise nothing changed, and
  // all that the canvas holds goes again.
  areas_ = scaler_.Draw(scaler_.shown());
  Cover(areas_);
  if (areas_.empty()) areas_ = scaler_.Held();
  Send(areas_);
  return !areas_.empty();
}

void Video::SetIntegerScale(bool on) {
  scaler_.SetWholeMultiple(on);
  Refresh(false);
}

WindowSize Video::windowedSize() const {
  if (fullscreen_ != Fullscreen::Off) return {windowed_.w, windowed_.h};
  WindowSize size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

void Video::ShowPanel(TextPanel panel) {
  const bool moved = panel_ && (panel_->columns != panel.columns || panel_->rows != panel.rows ||
                                panel_->place != panel.place);
  panel_ = std::move(panel);
  if (!AttachCanvas()) return;
  if (moved) {
    // Where the last panel stood out from under the new one, the picture comes back.
    scaler_.Forget();
    Refresh(false);
    return;
  }
  // The panel over the picture: all of it as the scaler last drew it.
  areas_.assign(1, {0, 0, scaler_.canvas().width, scaler_.canvas().height});
  Cover(areas_);
  areas_.erase(areas_.begin());
  Send(areas_);
}

void Video::HidePanel() {
  panel_.reset();
  scaler_.Forget();
  Refresh(false);
}

void Video::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void Video::ToggleFullscreen() {
  if (fullscreen_ == Fullscreen::Off) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // A window manager frames the windows it manages; without one SDL's fullscreen would
    // only believe the window covers the display, so the window is made to cover it.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    const bool managed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
                         top + left + bottom + right > 0;
    if (managed) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      fullscreen_ = Fullscreen::Managed;
      placeWindowed_ = false;
    } else {
      SDL_Rect display{};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
      fullscreen_ = Fullscreen::ByHand;
      placeWindowed_ = true;
    }
  } else {
    if (fullscreen_ == Fullscreen::Managed) SDL_SetWindowFullscreen(window_, 0);
    // A window manager puts the window back where it was before fullscreen; a window that
    // started in fullscreen, or covered the display by hand, is put back here.
    if (placeWindowed_) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    fullscreen_ = Fullscreen::Off;
  }
  Refresh(true);
}

std::string Video::SaveScreenshot(const std::string& folder) {
  if (scaler_.shown().indices.empty()) return "";
  return moonbarr::SaveScreenshot(scaler_.shown(), folder);
}

}  // namespace moonbarr
