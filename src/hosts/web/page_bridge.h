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
// Wake.
void Wait(double ms);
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

}  // namespace moonbarr::page
