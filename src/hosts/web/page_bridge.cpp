/*
 * Carries calls from the program to the page's JavaScript object, Module.page. Each public
 * function reduces its arguments to what can cross over, numbers and pointers into the program's
 * memory, and a Js function rebuilds strings, arrays and booleans from them on the other side.
 * Pointers are lent for the length of the call, so what the page is to keep has to be copied
 * before it returns. JsWait alone suspends the program, and JsRelayTake alone hands over memory
 * that its caller must free.
 */
#include "page_bridge.h"

#include <emscripten.h>

#include <array>
#include <cstdlib>

#include "machine/screen_image.h"

namespace {

// clang-format off
EM_JS(void, JsStarted, (const void* program), {
  Module.page.started(program);
});
// A pointer arrives as a byte address, hence the 4 bytes a pixel: 320 x 200 pixels span 256000
// bytes. subarray is a view of the program's memory, not a copy, so the page sees later changes to
// the pixels if it holds on to it.
EM_JS(void, JsShowPicture, (const std::uint32_t* pixels, int width, int height), {
  Module.page.showPicture(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// Suspends the C++ caller until the page's promise settles, while the browser's event loop runs
// on. Events handled meanwhile can call into the program, so its state may differ when the wait
// returns.
EM_ASYNC_JS(void, JsWait, (double ms), {
  await Module.page.wait(ms);
});
EM_JS(void, JsWake, (), {
  Module.page.wake();
});
// UTF8ToString makes a JavaScript string before the call returns, so the c_str() pointers passed
// to these functions need not live longer than the call.
EM_JS(void, JsShowStatus, (const char* text), {
  Module.page.showStatus(UTF8ToString(text));
});
EM_JS(void, JsRunStarts, (double originMs), {
  Module.page.runStarts(originMs);
});
EM_JS(void, JsQueueTone, (double start, double end, int frequency, int divisor), {
  Module.page.queueTone(start, end, frequency, divisor);
});
EM_JS(void, JsCutTones, (double at), {
  Module.page.cutTones(at);
});
EM_JS(void, JsRunEnded, (int status, const char* message, const char* replay), {
  Module.page.runEnded(status, UTF8ToString(message), UTF8ToString(replay));
});
EM_JS(void, JsRefused, (int status, const char* message), {
  Module.page.refused(status, UTF8ToString(message));
});
// slice copies the bytes, where subarray would only view them, so the picture outlasts the
// caller's vector.
EM_JS(void, JsSavePicture, (const std::uint8_t* png, int size), {
  Module.page.savePicture(HEAPU8.slice(png, png + size));
});
// HEAPU32 and HEAP32 are indexed in 4-byte elements, so byte addresses are shifted right by 2:
// address 4096 is element 1024. The colours are single bytes and need no shift. Array.from copies
// everything, because ShowPanel's arrays are gone once it returns.
EM_JS(void, JsShowPanel, (const char32_t* characters, const std::uint8_t* colours, int columns,
                     int rows, const int* tapRows, int taps, const std::uint32_t* palette), {
  if (!characters) {
    Module.page.showPanel(null);
    return;
  }
  const count = columns * rows;
  Module.page.showPanel({
    characters: Array.from(HEAPU32.subarray(characters >> 2, (characters >> 2) + count)),
    colours: Array.from(HEAPU8.subarray(colours, colours + count)),
    columns,
    rows,
    tapRows: Array.from(HEAP32.subarray(tapRows >> 2, (tapRows >> 2) + taps)),
    palette: Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + 16)),
  });
});
EM_JS(void, JsShowTouchControls, (const char* names), {
  Module.page.showTouchControls(UTF8ToString(names));
});
EM_JS(void, JsTouchRepeat, (double delayMs, double intervalMs), {
  Module.page.touchRepeat(delayMs, intervalMs);
});
EM_JS(void, JsNarrate, (const char* lines, const char* setting, const char* screen), {
  Module.page.narrate(UTF8ToString(lines), UTF8ToString(setting), UTF8ToString(screen));
});
// The bool crosses as an int, and !! turns 0 or 1 back into a JavaScript boolean.
EM_JS(void, JsHoldClock, (int held, double originMs), {
  Module.page.holdClock(!!held, originMs);
});
EM_JS(void, JsSetSound, (int on, int volume), {
  Module.page.setSound(!!on, volume);
});
EM_JS(void, JsSetFullscreen, (int on), {
  Module.page.setFullscreen(!!on);
});
EM_JS(void, JsSetWholeNumberScale, (int on), {
  Module.page.setWholeNumberScale(!!on);
});
EM_JS(void, JsShowOpponent, (const char* computer, int level), {
  Module.page.showOpponent(UTF8ToString(computer), level);
});
EM_JS(void, JsKeepSettings, (const char* settings), {
  Module.page.keepSettings(UTF8ToString(settings));
});
EM_JS(void, JsRumble, (double ms, double strong, double weak), {
  Module.page.rumble(ms, strong, weak);
});
EM_JS(void, JsShowNote, (const char* text), {
  Module.page.showNote(UTF8ToString(text));
});
EM_JS(void, JsRelayOpen, (const char* url), {
  Module.page.relayOpen(UTF8ToString(url));
});
// The page must answer with the numbers of RelayStatus, 0 to 3, since RelayState casts them
// without a check.
EM_JS(int, JsRelayState, (), {
  return Module.page.relayState();
});
// The next line in memory the program frees, or 0 when none has come.
EM_JS(char*, JsRelayTake, (), {
  const line = Module.page.relayTake();
  if (line === null) return 0;
  const size = lengthBytesUTF8(line) + 1;
  const copy = _malloc(size);
  stringToUTF8(line, copy, size);
  return copy;
});
// The size is passed along because a string_view need not end in a zero byte; without it the
// decoding could run on past the line.
EM_JS(int, JsRelaySend, (const char* line, int size), {
  return Module.page.relaySend(UTF8ToString(line, size)) ? 1 : 0;
});
EM_JS(void, JsRelayClose, (), {
  Module.page.relayClose();
});
EM_JS(void, JsInvite, (const char* code), {
  Module.page.invite(UTF8ToString(code));
});
// clang-format on

}  // namespace

namespace moonbarr::page {

void Started(const void* program) {
  JsStarted(program);
}

void ShowPicture(const std::uint32_t* pixels, int width, int height) {
  JsShowPicture(pixels, width, height);
}

// Returns once the page's wait is over, so the caller's code resumes here, after whatever the page
// did in between. A negative ms is passed on as it is.
void Wait(double ms) {
  JsWait(ms);
}

void Wake() {
  JsWake();
}

void ShowStatus(const std::string& text) {
  JsShowStatus(text.c_str());
}

void RunStarts(double originMs) {
  JsRunStarts(originMs);
}

// The page's numbers hold whole nanoseconds exactly for 104 days.
void QueueTone(std::int64_t start, std::int64_t end, int frequency, int divisor) {
  JsQueueTone(static_cast<double>(start), static_cast<double>(end), frequency, divisor);
}

void CutTones(std::int64_t at) {
  JsCutTones(static_cast<double>(at));
}

void RunEnded(int status, const std::string& message, const std::string& replay) {
  JsRunEnded(status, message.c_str(), replay.c_str());
}

void Refused(int status, const std::string& message) {
  JsRefused(status, message.c_str());
}

void SavePicture(const std::vector<std::uint8_t>& png) {
  JsSavePicture(png.data(), static_cast<int>(png.size()));
}

// A null panel hides the menu and is answered before the cells are touched.
void ShowPanel(const TextPanel* panel) {
  if (!panel) {
    JsShowPanel(nullptr, nullptr, 0, 0, nullptr, 0, nullptr);
    return;
  }
  // The cells are split into two parallel arrays, character and colour at the same index, so that
  // the page can read each straight from a heap of its element size.
  std::vector<char32_t> characters;
  std::vector<std::uint8_t> colours;
  characters.reserve(panel->cells.size());
  colours.reserve(panel->cells.size());
  for (const PanelCell& cell : panel->cells) {
    characters.push_back(cell.character);
    // Keeps the low four bits, so the index always falls within the palette's 16 entries: 0x1F
    // becomes 15.
    colours.push_back(cell.colour & 15);
  }
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb c = kTextColours[i];
    // Packs a colour as 0xRRGGBB: red 170, green 85, blue 0 give 0xAA5500. The order differs from
    // ShowPicture's pixels, whose first byte in memory is red.
    palette[i] = static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
  }
  JsShowPanel(characters.data(), colours.data(), panel->columns, panel->rows, panel->tapRows.data(),
              static_cast<int>(panel->tapRows.size()), palette.data());
}

void ShowTouchControls(const std::vector<std::string_view>& names) {
  std::string joined;
  for (const std::string_view name : names) {
    // The blank goes between names only; an empty list sends an empty string, which shows no
    // controls.
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  JsShowTouchControls(joined.c_str());
}

void TouchRepeat(double delayMs, double intervalMs) {
  JsTouchRepeat(delayMs, intervalMs);
}

// Joins the lines with line breaks into one string, as a list cannot cross directly; the setting
// and the screen name stay separate.
void Narrate(const Speech& speech) {
  std::string lines;
  for (const std::string& line : speech.lines) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  JsNarrate(lines.c_str(), speech.setting.c_str(), speech.screen.c_str());
}

void HoldClock(bool held, double originMs) {
  JsHoldClock(held, originMs);
}

void SetSound(bool on, int volume) {
  JsSetSound(on, volume);
}

void SetFullscreen(bool on) {
  JsSetFullscreen(on);
}

void SetWholeNumberScale(bool on) {
  JsSetWholeNumberScale(on);
}

void ShowOpponent(const std::string& computer, int level) {
  JsShowOpponent(computer.c_str(), level);
}

void KeepSettings(const std::string& settings) {
  JsKeepSettings(settings.c_str());
}

void Rumble(double ms, double strong, double weak) {
  JsRumble(ms, strong, weak);
}

void ShowNote(const std::string& text) {
  JsShowNote(text.c_str());
}

void RelayOpen(const std::string& url) {
  JsRelayOpen(url.c_str());
}

RelayStatus RelayState() {
  return static_cast<RelayStatus>(JsRelayState());
}

std::optional<std::string> RelayTake() {
  char* line = JsRelayTake();
  // Null means that no line has come. An empty line still arrives as an allocated string holding
  // just its end mark, so the two stay distinct.
  if (!line) return std::nullopt;
  std::string taken = line;
  // The line was allocated with _malloc on the JavaScript side, so it is released with free, and
  // only after the copy is made.
  std::free(line);
  return taken;
}

bool RelaySend(std::string_view line) {
  return JsRelaySend(line.data(), static_cast<int>(line.size())) != 0;
}

void RelayClose() {
  JsRelayClose();
}

void Invite(const std::string& code) {
  JsInvite(code.c_str());
}

}  // namespace moonbarr::page
