// The page's side, as the program sees it: each call goes to the object page/page.js
// gives the program (Module.page).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moonbarr::page {

// Puts a picture on the canvas: width x height pixels, each four bytes red, green, blue
// and alpha.
void Show(const std::uint32_t* pixels, int width, int height);
// Gives the page its thread for ms milliseconds, or until Wake; with ms below 0 only until
// Wake, which the page counts as a wait for a key (or for the next run).
void Wait(double ms);
// Gives the page its thread until Wake, while the game's clock stands still.
void Still();
void Wake();
// A line under the screen ("key: enter" while a replay types), or none.
void Status(const std::string& text);

// A run starts: the page's clock stood at originMs when the run's clock was 0.
void RunStarts(double originMs);
// The tone queue's timeline, for the page's speaker.
void Tone(std::int64_t start, std::int64_t end, int frequency, int divisor);
void Cut(std::int64_t at);

// The run ended with this status and line for standard error; its replay file's text.
void Ended(int status, const std::string& message, const std::string& replay);
// The run the page asked for cannot start: the status it ends with and the reason.
void Refused(int status, const std::string& message);
// A PNG file for the page to save.
void SavePicture(const std::vector<std::uint8_t>& png);

// The pause menu's layer over the picture: its size in the canvas's pixels, and a picture
// for it (four bytes a pixel, as Show's; transparent where the game shows through), or
// none: the layer hidden.
void OverlaySize(int& width, int& height);
void Overlay(const std::uint32_t* pixels, int width, int height);
// The game's clock stands still (the sound holds), or runs on, from originMs.
void Hold(bool held, double originMs);
// The settings the page carries out: sound on or off at a volume (0..100), fullscreen,
// the picture at whole-number sizes only, the opponent its select boxes and address show.
void Sound(bool on, int volume);
void Fullscreen(bool on);
void WholeNumberScale(bool on);
void Opponent(const std::string& computer, int level);
// The settings' text for the page to keep.
void Remember(const std::string& settings);
// The gamepads rumble for ms milliseconds, the large motor and the small one this strong
// (0..1).
void Rumble(double ms, double strong, double weak);
// A line under the screen for a moment: a gamepad came or went, or chose a speed.
void Note(const std::string& text);

}  // namespace moonbarr::page
