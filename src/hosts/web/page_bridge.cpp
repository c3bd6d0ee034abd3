#include "page_bridge.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, JsShow, (const std::uint32_t* pixels, int width, int height), {
  Module.page.show(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_ASYNC_JS(void, JsWait, (double ms), {
  await Module.page.wait(ms);
});
EM_JS(void, JsWake, (), {
  Module.page.wake();
});
EM_JS(void, JsStatus, (const char* text), {
  Module.page.status(UTF8ToString(text));
});
EM_JS(void, JsRunStarts, (double originMs), {
  Module.page.runStarts(originMs);
});
EM_JS(void, JsTone, (double start, double end, int frequency, int divisor), {
  Module.page.tone(start, end, frequency, divisor);
});
EM_JS(void, JsCut, (double at), {
  Module.page.cut(at);
});
EM_JS(void, JsEnded, (int status, const char* message, const char* replay), {
  Module.page.ended(status, UTF8ToString(message), UTF8ToString(replay));
});
EM_JS(void, JsRefused, (int status, const char* message), {
  Module.page.refused(status, UTF8ToString(message));
});
EM_JS(void, JsSavePicture, (const std::uint8_t* png, int size), {
  Module.page.savePicture(HEAPU8.slice(png, png + size));
});
EM_JS(int, JsOverlayWidth, (), {
  return Module.page.overlaySize()[0];
});
EM_JS(int, JsOverlayHeight, (), {
  return Module.page.overlaySize()[1];
});
EM_JS(void, JsOverlay, (const std::uint32_t* pixels, int width, int height), {
  Module.page.overlay(pixels ? HEAPU8.subarray(pixels, pixels + width * height * 4) : null,
                      width, height);
});
EM_JS(void, JsHold, (int held, double originMs), {
  Module.page.hold(!!held, originMs);
});
EM_JS(void, JsSound, (int on, int volume), {
  Module.page.sound(!!on, volume);
});
EM_JS(void, JsFullscreen, (int on), {
  Module.page.fullscreen(!!on);
});
EM_JS(void, JsWholeNumberScale, (int on), {
  Module.page.wholeNumberScale(!!on);
});
EM_JS(void, JsOpponent, (const char* computer, int level), {
  Module.page.opponent(UTF8ToString(computer), level);
});
EM_JS(void, JsRemember, (const char* settings), {
  Module.page.remember(UTF8ToString(settings));
});
EM_JS(void, JsRumble, (double ms, double strong, double weak), {
  Module.page.rumble(ms, strong, weak);
});
EM_JS(void, JsNote, (const char* text), {
  Module.page.note(UTF8ToString(text));
});
// clang-format on

}  // namespace

namespace moonbarr::page {

void Show(const std::uint32_t* pixels, int width, int height) {
  JsShow(pixels, width, height);
}

void Wait(double ms) {
  JsWait(ms);
}

// The page tells this wait from a key wait by its number.
void Still() {
  JsWait(-2);
}

void Wake() {
  JsWake();
}

void Status(const std::string& text) {
  JsStatus(text.c_str());
}

void RunStarts(double originMs) {
  JsRunStarts(originMs);
}

// The page's numbers hold whole nanoseconds exactly for 104 days.
void Tone(std::int64_t start, std::int64_t end, int frequency, int divisor) {
  JsTone(static_cast<double>(start), static_cast<double>(end), frequency, divisor);
}

void Cut(std::int64_t at) {
  JsCut(static_cast<double>(at));
}

void Ended(int status, const std::string& message, const std::string& replay) {
  JsEnded(status, message.c_str(), replay.c_str());
}

void Refused(int status, const std::string& message) {
  JsRefused(status, message.c_str());
}

void SavePicture(const std::vector<std::uint8_t>& png) {
  JsSavePicture(png.data(), static_cast<int>(png.size()));
}

void OverlaySize(int& width, int& height) {
  width = JsOverlayWidth();
  height = JsOverlayHeight();
}

void Overlay(const std::uint32_t* pixels, int width, int height) {
  JsOverlay(pixels, width, height);
}

void Hold(bool held, double originMs) {
  JsHold(held, originMs);
}

void Sound(bool on, int volume) {
  JsSound(on, volume);
}

void Fullscreen(bool on) {
  JsFullscreen(on);
}

void WholeNumberScale(bool on) {
  JsWholeNumberScale(on);
}

void Opponent(const std::string& computer, int level) {
  JsOpponent(computer.c_str(), level);
}

void Remember(const std::string& settings) {
  JsRemember(settings.c_str());
}

void Rumble(double ms, double strong, double weak) {
  JsRumble(ms, strong, weak);
}

void Note(const std::string& text) {
  JsNote(text.c_str());
}

}  // namespace moonbarr::page
