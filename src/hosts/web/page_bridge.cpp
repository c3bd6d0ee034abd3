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
// clang-format on

}  // namespace

namespace moonbarr::page {

void Show(const std::uint32_t* pixels, int width, int height) {
  JsShow(pixels, width, height);
}

void Wait(double ms) {
  JsWait(ms);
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

}  // namespace moonbarr::page
