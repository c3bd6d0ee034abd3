// The page's side, as the program sees it: each call goes to the object page/page.js
// gives the program (Module.page).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/text_panel.h"
#include "web/page_speech.h"

namespace moonbarr::page {

// The program has started: program is what the page hands back with each call it makes to
// the program (web_main.cpp), from now on.
void Started(const void* program);

// Puts a picture on the canvas: width x height pixels, each four bytes red, green, blue
// and alpha.
void ShowPicture(const std::uint32_t* pixels, int width, int height);
// Gives the page its thread for ms milliseconds, or until Wake; with ms below 0 only until
// Wake.
void Wait(double ms);
void Wake();
// A line under the screen ("key: enter" while a replay types), or none.
void ShowStatus(const std::string& text);

// A run starts: the page's clock stood at originMs when the run's clock was 0.
void RunStarts(double originMs);
// The tone queue's timeline, for the page's speaker: a tone queued, and the queue cut at a
// time of the game's clock (the tones after it never sound).
void QueueTone(std::int64_t start, std::int64_t end, int frequency, int divisor);
void CutTones(std::int64_t at);

// The run ended with this status and line for standard error; its replay file's text.
void RunEnded(int status, const std::string& message, const std::string& replay);
// The run the page asked for cannot start: the status it ends with and the reason.
void Refused(int status, const std::string& message);
// A PNG file for the page to save.
void SavePicture(const std::vector<std::uint8_t>& png);

// The pause menu's panel over the picture, as text the page lays out at a size it can read
// and tap; or none: the menu hidden.
void ShowPanel(const TextPanel* panel);
// The touch controls the key wait takes, by name (page_touch.h); none between runs.
void ShowTouchControls(const std::vector<std::string_view>& names);
// How held touch controls repeat: the first press at once, the next after the delay, then
// at the interval.
void TouchRepeat(double delayMs, double intervalMs);
// The game waits for a key: what the screen reader is to hear of it.
void Narrate(const Speech& speech);
// The game's clock stands still (the sound holds), or runs on, from originMs.
void HoldClock(bool held, double originMs);
// The settings the page carries out: sound on or off at a volume (0..100), fullscreen,
// the picture at whole-number sizes only, the opponent its select boxes and address show.
void SetSound(bool on, int volume);
void SetFullscreen(bool on);
void SetWholeNumberScale(bool on);
void ShowOpponent(const std::string& computer, int level);
// The settings' text for the page to keep.
void KeepSettings(const std::string& settings);
// The gamepads rumble for ms milliseconds, the large motor and the small one this strong
// (0..1).
void Rumble(double ms, double strong, double weak);
// A line under the screen for a moment: a gamepad came or went, or chose a speed.
void ShowNote(const std::string& text);

// The page's socket to a relay, one at a time: opened to the address (a socket open already
// closes first), how it stands, the next line that has come (the page keeps them in order),
// a line sent (false once it is closed), and closed.
enum class RelayStatus { kConnecting = 0, kOpen = 1, kClosed = 2, kFailed = 3 };
void RelayOpen(const std::string& url);
RelayStatus RelayState();
std::optional<std::string> RelayTake();
bool RelaySend(std::string_view line);
void RelayClose();
// The host's game at the relay has its code: the page shows it and the link that joins it.
void Invite(const std::string& code);

}  // namespace moonbarr::page
