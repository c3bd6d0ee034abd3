#include "video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "pictures/png.h"
#include "window_icon/window_icon.h"

namespace moonbarr {

namespace {

bool Requested(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted && std::strstr(wanted, driver);
}

std::string TimestampName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "moonbarr-%Y%m%d-%H%M%S.png", &local);
  return name;
}

std::string NoWindow(const std::string& why) {
  return "cannot open a window: " + why + "; try --headless";
}

}  // namespace

Video::~Video() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

std::string Video::Open(std::optional<int> scale, bool fullscreen) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string chosen = driver ? driver : "";
  // Without a display SDL falls back on drivers that show nothing; only a request may pick them.
  if ((chosen == "offscreen" || chosen == "dummy") && !Requested(chosen.c_str())) {
    return NoWindow("no display found");
  }
  int factor = scale.value_or(0);
  if (factor == 0) {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    factor = std::clamp(std::min(usable.w / 640, (usable.h - 40) / 480), 1, 2);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  fullscreen_ = fullscreen;
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             640 * factor, 480 * factor, flags);
  if (!window_) return NoWindow(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, 320, 240);
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(kWindowIconArgb.data()), kWindowIconSize, kWindowIconSize, 32,
          kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // The software renderer shows the first frame in a fraction of the time an accelerated
  // one takes to start; a renderer asked for by name is honoured. Left to itself, SDL would
  // back the software renderer's window with an OpenGL texture, which costs as much again.
  const Uint32 rendererFlags = SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? 0 : SDL_RENDERER_SOFTWARE;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
  if (!renderer_) return NoWindow(SDL_GetError());
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    frameNs_ = 1'000'000'000 / mode.refresh_rate;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return "";
}

void Video::Show(ScreenImage image) {
  shown_ = std::move(image);
  Present();
}

void Video::PlaceTexture(const SDL_Rect& target) {
  const int width = shown_.width;
  const int height = shown_.height;
  const bool whole = target.w % width == 0 && target.h % height == 0;
  if (whole) {
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, screen_, nullptr, &target);
    return;
  }
  // Sharp-bilinear: enlarge by whole numbers to at least the target, then smooth the last
  // step, so that pixels stay crisp at any window size.
  const int kx = std::clamp((target.w + width - 1) / width, 1, 8);
  const int ky = std::clamp((target.h + height - 1) / height, 1, 8);
  if (!prescaled_ || prescaledWidth_ != width * kx || prescaledHeight_ != height * ky) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaledWidth_ = width * kx;
    prescaledHeight_ = height * ky;
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   prescaledWidth_, prescaledHeight_);
  }
  if (!prescaled_) {
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, screen_, nullptr, &target);
    return;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  SDL_SetRenderTarget(renderer_, prescaled_);
  SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
}

void Video::Present() {
  if (shown_.indices.empty()) return;
  int textureWidth = 0;
  int textureHeight = 0;
  if (screen_) SDL_QueryTexture(screen_, nullptr, nullptr, &textureWidth, &textureHeight);
  if (!screen_ || textureWidth != shown_.width || textureHeight != shown_.height) {
    if (screen_) SDL_DestroyTexture(screen_);
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                shown_.width, shown_.height);
    if (!screen_) return;
  }
  ToArgb(shown_, argb_);
  SDL_UpdateTexture(screen_, nullptr, argb_.data(), shown_.width * 4);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  // Both screens fill a 4:3 picture, letterboxed in the window.
  SDL_Rect target{0, 0, outputWidth, outputWidth * 3 / 4};
  if (target.h > outputHeight) target = {0, 0, outputHeight * 4 / 3, outputHeight};
  target.x = (outputWidth - target.w) / 2;
  target.y = (outputHeight - target.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (target.w > 0 && target.h > 0) PlaceTexture(target);
  SDL_RenderPresent(renderer_);
}

void Video::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

void Video::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Video::SaveScreenshot() {
  if (shown_.indices.empty()) return;
  const std::string name = TimestampName();
  const std::string error = WritePng(shown_, name);
  if (error.empty()) {
    std::cerr << "moonbarr: saved the screen in " << name << "\n";
  } else {
    std::cerr << "moonbarr: " << error << "\n";
  }
}

}  // namespace moonbarr
