#include "page_bridge.h"

#include <emscripten.h>

#include <array>

#include "machine/font.h"
#include "machine/screen_image.h"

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
EM_JS(void, JsPanel, (const char32_t* characters, const std::uint8_t* colours, int columns,
                     int rows, const int* tapRows, int taps, const std::uint32_t* palette), {
  if (!characters) {
    Module.page.panel(null);
    return;
  }
  const count = columns * rows;
  Module.page.panel({
    characters: Array.from(HEAPU32.subarray(characters >> 2, (characters >> 2) + count)),
    colours: Array.from(HEAPU8.subarray(colours, colours + count)),
    columns,
    rows,
    tapRows: Array.from(HEAP32.subarray(tapRows >> 2, (tapRows >> 2) + taps)),
    palette: Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + 16)),
  });
});
EM_JS(void, JsControls, (const char* names), {
  Module.page.controls(UTF8ToString(names));
});
EM_JS(void, JsTouchRepeat, (double delayMs, double intervalMs), {
  Module.page.touchRepeat(delayMs, intervalMs);
});
EM_JS(void, JsKeyWait, (const char* lines, const char* setting, const char* screen), {
  Module.page.keyWait(UTF8ToString(lines), UTF8ToString(setting), UTF8ToString(screen));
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

void Panel(const TextPanel* panel) {
  if (!panel) {
    JsPanel(nullptr, nullptr, 0, 0, nullptr, 0, nullptr);
    return;
  }
  std::vector<char32_t> characters;
  std::vector<std::uint8_t> colours;
  characters.reserve(panel->cells.size());
  colours.reserve(panel->cells.size());
  for (const TextCell& cell : panel->cells) {
    characters.push_back(kCodePage437[cell.character]);
    colours.push_back(cell.colour & 15);
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb c = kTextColours[i];
    palette[i] = static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
  }
  JsPanel(characters.data(), colours.data(), panel->columns, panel->rows, panel->tapRows.data(),
          static_cast<int>(panel->tapRows.size()), palette.data());
}

void Controls(const std::vector<std::string_view>& names) {
  std::string joined;
  for (const std::string_view name : names) {
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  JsControls(joined.c_str());
}

void TouchRepeat(double delayMs, double intervalMs) {
  JsTouchRepeat(delayMs, intervalMs);
}

void KeyWait(const Speech& speech) {
  std::string lines;
  for (const std::string& line : speech.lines) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  JsKeyWait(lines.c_str(), speech.setting.c_str(), speech.screen.c_str());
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
